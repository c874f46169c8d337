#pragma once
// PostgreSQL operators and operator classes of the schema comparison model,
// with their steps of the upgrade script. Both depend on functions, so the
// functions they name are created before them and they are dropped before
// those functions.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

class TCustomDBComparer;
class TOpcData;

// A user-defined operator: Schema and ObjName (the operator symbol).
class TOprData : public TDbObj
{
public:
    explicit TOprData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TOprData"; }
    TObjKindList KindList() const override { return okOperators; }

    QString ProcName;
    // Operand types; empty for a prefix (no left) or postfix (no right)
    // operator.
    QString LeftArg;
    QString RightArg;
    QString Commutator;
    QString Negator;
    QString RestrictProc;
    QString JoinProc;
    bool Hashes = false;
    bool Merges = false;
    QString Sort1;
    QString Sort2;
    QString LtCmp;
    QString GtCmp;

    // "(left, right)" with NONE for a missing operand.
    QString ParamDef() const;
    QString GetCaption() const override { return ObjKeyDef(); }
    QString Def() const override;
    QString DropDef() const override;
    // schema "." name " (left, right)".
    QString ObjKeyDef() const override;
};

// An operator of an operator class.
class TOpcOprData
{
public:
    explicit TOpcOprData(TOpcData *OpClass) : OpClass(OpClass) {}

    TOpcData *OpClass;
    int StrategyNumber = 0;
    QString OperatorName;
    QString LeftType;
    QString RightType;
    // Read from scripts and catalogues but never written: PostgreSQL 8.4
    // and later take no RECHECK in a class definition, so writing it would
    // make the class impossible to create.
    bool Recheck = false;

    // Empty without types, else " (left, right)" with NONE for a missing one.
    QString ParamDef() const;
    QString Def() const;
    QString ObjKeyDef() const;
};

// A support function of an operator class.
class TOpcFncData
{
public:
    explicit TOpcFncData(TOpcData *OpClass) : OpClass(OpClass) {}

    TOpcData *OpClass;
    int SupportNumber = 0;
    QString FunctionName;
    QStringList ArgTypes;

    QString ParamDef() const;
    QString Def() const;
    QString ObjKeyDef() const;
};

class TOpcData : public TDbObj
{
public:
    explicit TOpcData(TCustomObjs *Objs);
    ~TOpcData() override;
    const char *ClassName() const override { return "TOpcData"; }
    TObjKindList KindList() const override { return okOperatorClasses; }

    bool IsDefault = false;
    // The indexed data type and the index method.
    QString TypeName;
    QString AccessMethod;
    QString StorageType;
    // In the order they were read.
    std::vector<std::unique_ptr<TOpcOprData>> Operators;
    std::vector<std::unique_ptr<TOpcFncData>> Functions;

    TOpcOprData *AddOperator();
    TOpcFncData *AddFunction();

    QString GetCaption() const override { return ObjKeyDef(); }
    QString Def() const override;
    QString DropDef() const override;
    // name "(" method ")".
    QString ObjKeyDef() const override;
};

namespace dbcOperators {
void GenScriptOprCreate(TCustomDBComparer *Comparer);
void GenScriptOprAlter(TCustomDBComparer *Comparer);
void GenScriptOprDrop(TCustomDBComparer *Comparer);
void GenScriptOpcCreate(TCustomDBComparer *Comparer);
void GenScriptOpcAlter(TCustomDBComparer *Comparer);
void GenScriptOpcDrop(TCustomDBComparer *Comparer);
} // namespace dbcOperators
