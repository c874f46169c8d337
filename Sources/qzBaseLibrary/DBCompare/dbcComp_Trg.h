#pragma once
// Triggers of the schema comparison model.

#include "dbcDbObj.h"

class TTrgData : public TDbObj
{
public:
    explicit TTrgData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TTrgData"; }
    TObjKindList KindList() const override { return okTriggers; }

    // The table or view (or "DATABASE") the trigger belongs to, and that
    // object found on the trigger's side.
    QString OwnName;
    TDbObj *OwnObj = nullptr;
    bool Active = true;
    int Position = 0;
    // Firebird trigger type code: odd before, even after; events in the bit
    // pairs of TrgType + 1.
    int TrgType = 1;
    // The database event of a database trigger ("CONNECT").
    QString DbEvent;
    bool RestoreBody = false;
    // The body as last written by a create.
    QString CreatedBody;

    // Stores the name and binds the table, else the view, of that name.
    void SetOwnName(const QString &Name);
    // "BEFORE INSERT OR UPDATE" and the like; "ON CONNECT" for a database
    // trigger.
    QString TrgTypStr() const;
    QString EmptyBody() const;
    // Def with the empty body.
    QString EmptyDef() const;
    // Also on the counterpart.
    void SetRestoreBody(bool Value);
    // For a created trigger whose body is not empty: the body becomes the
    // empty body, its DependsOn links are deactivated, the master's trigger
    // of the same name is marked to restore its body, and the ALTER
    // statement is added.
    void AssignEmptyBody();

    QString Def() const override;
    QString DropDef() const override;
    QString AlterDef() const override;

private:
    QString HeaderDef() const;
};
