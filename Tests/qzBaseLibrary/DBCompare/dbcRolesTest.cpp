// Role, login, user and grant texts per dialect.
#include "ComparerFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace dbcTest;

// One row is a grant and the texts expected for it. The setup runs after the common values are
// filled in, so it states only what differs from a SELECT-style grant on a table to a user.
struct GrantRow
{
    TDatabaseType db;
    std::function<void(TGntData &)> setup;
    // Compared with the whole text of Def, so the order of the privileges counts as well.
    const char *grant;
    // None where the revoke of the dialect is not written here.
    const char *revoke;
};

// GOODS (a table) granted to CLERK (a user), changed by the row.
const GrantRow kGrantRows[] = {
    {dbMSSQL, [](TGntData &g) { g.Privileges = {gntInsert, gntUpdate, gntDelete, gntSelect, gntReferences}; },
     "GRANT ALL ON GOODS TO CLERK", "REVOKE ALL ON GOODS FROM CLERK"},
    {dbSybaseASE, [](TGntData &g) { g.Privileges = {gntInsert, gntUpdate, gntDelete, gntSelect, gntReferences}; },
     "GRANT DELETE, INSERT, SELECT, UPDATE, REFERENCES ON GOODS TO CLERK",
     "REVOKE DELETE, INSERT, SELECT, UPDATE, REFERENCES ON GOODS FROM CLERK"},
    {dbMSSQL,
     [](TGntData &g) {
         // A privilege on no object, such as CREATE TABLE, is set up with an empty name and type
         // -1, and the text then has no ON part.
         g.ObjectName.clear();
         g.ObjectType = -1;
         g.Privileges = {gntCreateTable, gntBackupLog, gntTruncateTable};
         g.GrantOption = 1;
     },
     "GRANT CREATE TABLE, BACKUP LOG, TRUNCATE TABLE TO CLERK WITH GRANT OPTION",
     "REVOKE CREATE TABLE, BACKUP LOG FROM CLERK"},
    {dbMSSQL,
     [](TGntData &g) {
         g.ObjectName = QStringLiteral("P_PRICE");
         // Type 5 is a procedure. SQL Server's text gives just the name, whereas the InterBase row
         // with the same type writes PROCEDURE before it.
         g.ObjectType = 5;
         g.Privileges = {gntExecute};
     },
     "GRANT EXECUTE ON P_PRICE TO CLERK", "REVOKE EXECUTE ON P_PRICE FROM CLERK"},
    {dbSybaseASE,
     [](TGntData &g) {
         g.ObjectName = QStringLiteral("CASHIER");
         // Type 13 makes the object a role. The grant then takes no privileges, and the same
         // GrantOption is worded as ADMIN OPTION instead of GRANT OPTION.
         g.ObjectType = 13;
         g.GrantOption = 1;
     },
     "GRANT ROLE CASHIER TO CLERK WITH ADMIN OPTION", "REVOKE CASHIER FROM CLERK"},
    {dbOracle, [](TGntData &g) { g.Privileges = {gntSelect, gntExecute, gntDelete}; },
     "GRANT DELETE, SELECT, EXECUTE ON GOODS TO CLERK", nullptr},
    {dbOracle,
     [](TGntData &g) {
         g.ObjectName.clear();
         g.ObjectType = -1;
         // The privileges are listed here in another order than in the expected text, which shows
         // that the text does not follow the order of assignment.
         g.Privileges = {gntCreateSession, gntUnlimitedTableSpace, gntCreateDatabaseLink};
     },
     "GRANT CREATE DATABASE LINK, CREATE SESSION, UNLIMITED TABLESPACE TO CLERK", nullptr},
    {dbOracle, [](TGntData &g) { g.GrantText = QStringLiteral("DBA TO CLERK"); }, "GRANT DBA TO CLERK", nullptr},
    {dbInterBase,
     [](TGntData &g) {
         g.ObjectName = QStringLiteral("P_PRICE");
         g.ObjectType = 5;
         g.Privileges = {gntExecute};
         g.Grantee = QStringLiteral("TRG_BILL");
         // The grantee has a type too, with the same kind of numbers as the object: 2 writes
         // TRIGGER, and further down 1 writes VIEW and 5 PROCEDURE.
         g.GranteeType = 2;
     },
     "GRANT EXECUTE ON PROCEDURE P_PRICE TO TRIGGER TRG_BILL",
     "REVOKE EXECUTE ON PROCEDURE P_PRICE FROM TRIGGER TRG_BILL"},
    {dbInterBase,
     [](TGntData &g) {
         g.Privileges = {gntSelect};
         // For InterBase the option changes the revoke as well: it takes back only the grant
         // option, by GRANT OPTION FOR, and not the SELECT itself.
         g.GrantOption = 1;
         g.Grantee = QStringLiteral("V_STOCK");
         g.GranteeType = 1;
     },
     "GRANT SELECT ON GOODS TO VIEW V_STOCK WITH GRANT OPTION",
     "REVOKE GRANT OPTION FOR SELECT ON GOODS FROM VIEW V_STOCK"},
    {dbInterBase,
     [](TGntData &g) {
         g.ObjectName = QStringLiteral("GEN_BILLID");
         // Type 14 is written as SEQUENCE and, in the next row, 7 as EXCEPTION. A table, type 0,
         // gets no such word.
         g.ObjectType = 14;
         g.Privileges = {gntUsage};
         g.Grantee = QStringLiteral("P_POST");
         g.GranteeType = 5;
     },
     "GRANT USAGE ON SEQUENCE GEN_BILLID TO PROCEDURE P_POST",
     "REVOKE USAGE ON SEQUENCE GEN_BILLID FROM PROCEDURE P_POST"},
    {dbInterBase,
     [](TGntData &g) {
         g.ObjectName = QStringLiteral("E_REFUSED");
         g.ObjectType = 7;
         g.Privileges = {gntUsage};
     },
     "GRANT USAGE ON EXCEPTION E_REFUSED TO CLERK", "REVOKE USAGE ON EXCEPTION E_REFUSED FROM CLERK"},
};

TEST(dbcRolesTest, GrantTextsPerDialect)
{
    for (const GrantRow &r : kGrantRows) {
        // The grant is built on the address of its side, so the side is declared first and
        // outlives it. A new one per row keeps the dialects apart.
        TObjs side;
        side.SetDatabaseType(r.db);
        TGntData g(&side);
        g.ObjectName = QStringLiteral("GOODS");
        g.ObjectType = 0;
        g.Grantee = QStringLiteral("CLERK");
        // Runs last so that it can overwrite the table, its type and the user. GranteeType is not
        // set in this loop; its starting value writes the grantee without a type word.
        r.setup(g);
        EXPECT_EQ(g.Def().toStdString(), r.grant);
        if (r.revoke)
            EXPECT_EQ(g.DropDef().toStdString(), r.revoke);
    }
}

// The key of a grant names its objects unquoted though the side writes
// SQL dialect 3, where the statement quotes a reserved word.
TEST(dbcRolesTest, GrantKeyHasUnquotedNames)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    side.IBServerOptions.SetServerVersion(st_FireBird_2x);
    // Quoted names exist in InterBase from dialect 3 on, and ORDER is a reserved word, so both are
    // needed for the statement and the key to differ.
    side.IBServerOptions.SetSQLDialect(3);
    TGntData g(&side);
    g.ObjectName = QStringLiteral("ORDER");
    g.ObjectType = 0;
    g.Privileges = {gntSelect};
    g.Grantee = QStringLiteral("CLERK");
    EXPECT_EQ(g.Def(), QStringLiteral("GRANT SELECT ON \"ORDER\" TO CLERK"));
    EXPECT_EQ(g.ObjKeyDef(), QStringLiteral("GRANT SELECT ON ORDER TO CLERK"));
    // Making the key must not leave the side's dialect changed, or statements written afterwards
    // would lose their quotes.
    EXPECT_EQ(side.IBServerOptions.SQLDialect(), 3);
}

// One row is a kind of principal in one dialect. The name is always CASHIER, and the setup adds
// what that kind needs, such as an owner, a login name or the application role flag.
struct RoleRow
{
    TDatabaseType db;
    TUserType type;
    std::function<void(TRolData &)> setup;
    const char *create;
    const char *drop;
};

// The ASE login row expects the initial password that is in force by default, so it depends on
// other tests putting that setting back.
const RoleRow kRoleRows[] = {
    {dbInterBase, usrRol, [](TRolData &r) { r.Owner = QStringLiteral("SYSDBA"); },
     "/* Role: CASHIER, Owner: SYSDBA */\r\nCREATE ROLE CASHIER", "DROP ROLE CASHIER"},
    {dbMSSQL, usrUsr, [](TRolData &) {}, "exec sp_addlogin @loginame = N'CASHIER'",
     "exec sp_revokedbaccess @name_in_db = N'CASHIER'"},
    {dbMSSQL, usrRol, [](TRolData &r) { r.AppRole = true; }, "exec sp_addapprole N'CASHIER', N''",
     "exec sp_dropapprole @rolename = N'CASHIER'"},
    {dbMSSQL, usrRol, [](TRolData &) {}, "exec sp_addrole N'CASHIER'", "exec sp_droprole @rolename = N'CASHIER'"},
    {dbSybaseASE, usrLgn, [](TRolData &) {},
     "if (not exists(select name from master.dbo.syslogins where name = 'CASHIER'))\r\n  begin\r\n"
     "    use master\r\n    exec sp_addlogin CASHIER, 'passwd'\r\n    use shop\r\n  end",
     "DROP ROLE CASHIER"},
    {dbSybaseASE, usrRol, [](TRolData &) {},
     "if (not exists(select name from master.dbo.syssrvroles where name = 'CASHIER'))\r\n  begin\r\n"
     "    use master\r\n    create role CASHIER\r\n    use shop\r\n  end",
     "DROP ROLE CASHIER"},
    {dbSybaseASE, usrUsr, [](TRolData &r) { r.LoginName = QStringLiteral("cash1"); },
     "if (not exists(select name from dbo.sysusers where name = 'CASHIER'))\r\n  exec sp_adduser cash1, CASHIER",
     "DROP ROLE CASHIER"},
};

TEST(dbcRolesTest, RoleTextsPerDialect)
{
    for (const RoleRow &r : kRoleRows) {
        TObjs side;
        side.SetDatabaseType(r.db);
        // The ASE scripts for logins and roles switch to master and must return to the side's own
        // database; this name is what the closing "use shop" is made from.
        side.ConnectionOptions.DatabaseName = QStringLiteral("shop");
        TRolData role(&side);
        role.SetObjName(QStringLiteral("CASHIER"));
        role.UserType = r.type;
        r.setup(role);
        EXPECT_EQ(role.CreateDef().toStdString(), r.create);
        EXPECT_EQ(role.DropDef().toStdString(), r.drop);
    }
}

// New ASE logins get the installation's initial password, never one read
// from a side.
TEST(dbcRolesTest, AseLoginPasswordIsTheSetting)
{
    // The setting is static and shared by all roles, so the old value is kept here and put back as
    // soon as the text is made, before anything is checked.
    const QString old = TRolData::ASEInitialPassword();
    TRolData::SetASEInitialPassword(QStringLiteral("s3cr3t"));
    TObjs side;
    side.SetDatabaseType(dbSybaseASE);
    TRolData login(&side);
    login.SetObjName(QStringLiteral("CASHIER"));
    login.UserType = usrLgn;
    // A password as it could come from a side. It has to differ from the setting, or the last
    // check could not tell which of the two was written.
    login.Password = QStringLiteral("fromscript");
    const QString text = login.Def();
    TRolData::SetASEInitialPassword(old);
    EXPECT_TRUE(text.contains(QStringLiteral("exec sp_addlogin CASHIER, 's3cr3t'")));
    EXPECT_FALSE(text.contains(QStringLiteral("fromscript")));
}

// SQL Server 2005 keeps these users in every database: they are never
// revoked.
TEST(dbcRolesTest, MSSQL2005KeepsItsOwnUsers)
{
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    side.MSSQLServerOptions.SQLServerVersion = st_MSSQL2005;
    // GUEST is given in capitals and must be held back too. An empty text is how DropDef says that
    // there is nothing to run.
    for (const char *name : {"sys", "GUEST", "INFORMATION_SCHEMA"}) {
        TRolData user(&side);
        user.SetObjName(QLatin1String(name));
        user.UserType = usrUsr;
        EXPECT_TRUE(user.DropDef().isEmpty()) << name;
    }
    // The same name on the older version does get its revoke, which shows that the exception hangs
    // on the server version and not on the name alone.
    side.MSSQLServerOptions.SQLServerVersion = st_MSSQL2000;
    TRolData guest(&side);
    guest.SetObjName(QStringLiteral("GUEST"));
    guest.UserType = usrUsr;
    EXPECT_EQ(guest.DropDef(), QStringLiteral("exec sp_revokedbaccess @name_in_db = N'GUEST'"));
}

} // namespace
