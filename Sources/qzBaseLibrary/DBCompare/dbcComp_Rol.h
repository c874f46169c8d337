#pragma once
// Roles and grants of the schema comparison model.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

enum TUserType { usrRol, usrLgn, usrUsr };

class TRolData : public TDbObj
{
public:
    explicit TRolData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TRolData"; }
    TObjKindList KindList() const override { return okRoles; }

    TUserType UserType = usrRol;
    // Owner of a Firebird role.
    QString Owner;

    QString Def() const override;
    QString DropDef() const override;
    // "Role: ", "Login: " or "User: " and the name.
    QString ObjKeyDef() const override;
};

class TGntData : public TDbObj
{
public:
    explicit TGntData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TGntData"; }
    TObjKindList KindList() const override { return okGrants; }

    TGrantPrivilegeSet Privileges;
    QString ObjectName;
    // Firebird's numbering: -1 none, 0 table, 1 view, 5 procedure, 13 role.
    int ObjectType = -1;
    QString Grantee;
    // 1 view, 2 trigger, 5 procedure, 8 user, 13 role.
    int GranteeType = 8;
    // 1: WITH GRANT (or ADMIN) OPTION.
    int GrantOption = 0;
    QStringList Columns;
    TCmpObjType Category = coGrant;

    QString Def() const override;
    QString DropDef() const override;
    // The grant text written with unquoted names.
    QString ObjKeyDef() const override;

private:
    QString PrivilegeWords() const;
};
