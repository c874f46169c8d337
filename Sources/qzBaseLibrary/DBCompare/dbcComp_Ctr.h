#pragma once
// Constraints of the schema comparison model: primary and unique keys,
// foreign keys and checks.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

enum TConstraintType { ctPKey, ctUnique, ctFKey, ctCheck, ctKey, ctDefault, ctNotNull, ctReferences };
enum TUDAction { udaNoAction, udaRestrict, udaCascade, udaDefault, udaNull };

class TCtrData : public TDbObj
{
public:
    explicit TCtrData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TCtrData"; }
    TObjKindList KindList() const override { return okConstraints; }

    TConstraintType CtType = ctFKey;
    QString TblName;
    QStringList Fields;
    QString RefTblName;
    QStringList RefFlds;
    TUDAction OnUpdate = udaNoAction;
    TUDAction OnDelete = udaNoAction;
    // The backing index (Firebird).
    QString IndexName;
    bool DescIndex = false;

    // Sets the type and the object code that goes with it.
    void SetCtType(TConstraintType Type);
    QString GetFields() const;
    QString GetRefFlds() const;
    QString ConstraintDef() const;

    QString GetCaption() const override;
    QString Def() const override;
    QString DropDef() const override;
    // A key without a name is filed under its definition, written with
    // unquoted names.
    QString ObjKeyDef() const override;
    TDbObject StatementObjType() const override;
    // Before a key is dropped the script reconnects (Firebird) and drops the
    // foreign keys that reference it.
    void DoBeforeDrop() override;
};
