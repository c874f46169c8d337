#pragma once
// Security objects of the schema comparison model: roles, server logins and
// database users (one list, keyed by kind and name), and grants; their
// steps of the upgrade script.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

enum TUserType { usrRol, usrLgn, usrUsr };

class TRolData : public TDbObj
{
public:
    explicit TRolData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TRolData"; }
    TObjKindList KindList() const override { return okRoles; }

    // Owner of a Firebird role.
    QString Owner;
    // MS SQL application role.
    bool AppRole = false;
    // The login a database user belongs to.
    QString LoginName;
    // MS SQL: the role a database user was listed with first.
    QString GroupName;
    // The password an ASE script gave a login or role; never written.
    QString Password;
    TUserType UserType = usrRol;

    // The password new ASE logins are created with: a setting of the
    // installation, "passwd" unless changed.
    static QString ASEInitialPassword();
    static void SetASEInitialPassword(const QString &Value);

    // exec sp_addlogin / sp_grantdbaccess of an MS SQL user.
    QString MSSQLAddLogin() const;
    QString MSSQLGrantDbAccess() const;

    QString Def() const override;
    // Def; ASE logins and roles return to the database after "use master".
    QString CreateDef() const override;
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

    // A whole grant as the catalogue gives it (MS SQL, Oracle, system
    // grants).
    QString GrantText;
    TGrantPrivilegeSet Privileges;
    QString Grantee;
    // Firebird's numbering: 1 view, 2 trigger, 5 procedure, 8 user, 13 role.
    int GranteeType = 8;
    // The object granted on, or the role granted.
    QString ObjectName;
    // Firebird's numbering: -1 none (system privileges), 0 table, 1 view,
    // 5 procedure, 13 role (membership).
    int ObjectType = -1;
    // 1: WITH GRANT OPTION (WITH ADMIN OPTION for a role).
    int GrantOption = 0;
    // Columns of a column-level grant.
    QStringList Columns;
    // The compare switch that governs the grant: coGrant, coRoleGrant,
    // coUserGrant or coObjGrant.
    TCmpObjType GrantKind = coGrant;

    // " (col1, col2)" or empty.
    QString FldsSeq() const;
    QString Def() const override;
    // The REVOKE statement.
    QString DropDef() const override;
    // The grant text written with unquoted names.
    QString ObjKeyDef() const override;
};

class TCustomDBComparer;

// The role and grant steps of the upgrade script.
namespace dbcRoles {
// Roles, then logins, then users the target lacks.
void GenScriptRoleCreate(TCustomDBComparer *Comparer);
// Changed role descriptions.
void GenScriptRoleAlter(TCustomDBComparer *Comparer);
// Users, then (but on MS SQL and ASE) logins and roles the master lacks.
void GenScriptRoleDrop(TCustomDBComparer *Comparer);
// Revokes the target's grants that the master lacks; grants of a kind
// whose switch is off, and grants on the engine's own objects (RDB$...,
// MON$..., SEC$...) of a Firebird side, are left alone.
void GenScriptGntDrop(TCustomDBComparer *Comparer);
void GenScriptGntCreate(TCustomDBComparer *Comparer);
} // namespace dbcRoles
