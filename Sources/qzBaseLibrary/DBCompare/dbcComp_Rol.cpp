/*
 * Builds the SQL text for roles, logins, users and grants in each dialect, and writes the steps
 * that bring a target's set in line with the master's. TRolData and TGntData turn their fields
 * into create, drop and key texts; the dbcRoles functions walk the master list to create and the
 * target list to drop, and hand those texts to the comparer's TCustomSQLExec. RefObj links an
 * object to its counterpart on the other side and, together with GetObjCreated, decides whether a
 * step takes it. Grant texts are assembled from word tables, so privileges come out in table order
 * whatever order they were read in.
 */
#include "dbcComp_Rol.h"

#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

#include <utility>

namespace {

// Holds one value for the whole process, handed out by reference so that TRolData's getter and
// setter share it. A change affects the ASE login texts built afterwards; texts already built keep
// the old value.
QString &aseInitialPassword()
{
    static QString password = QStringLiteral("passwd");
    return password;
}

using TPrivilegeWord = std::pair<TGrantPrivilege, const char *>;

// The words of the privileges of Set that List names, in List's order,
// each followed by ", ".
template <size_t N>
QString PrivilegeWords(const TGrantPrivilegeSet &Set, const TPrivilegeWord (&List)[N])
{
    // Walking List rather than Set makes the order fixed: INSERT and SELECT with
    // kOracleObjectWords give "INSERT, SELECT, ". A privilege that List lacks adds nothing, so
    // each caller has to pick the table that fits the kind of grant.
    QString text;
    for (const auto &[p, word] : List)
        if (Set.contains(p))
            text += QLatin1String(word) + QStringLiteral(", ");
    return text;
}

// Turns "INSERT, SELECT, " into "INSERT, SELECT". Text without that ending comes back unchanged,
// which DropDef relies on when its text ends in "EXECUTE ON PROCEDURE".
QString ChopComma(QString Text)
{
    if (Text.endsWith(QStringLiteral(", ")))
        Text.chop(2);
    return Text;
}

// For Oracle grants that name an object; those that name none take their words from
// kOracleSystemWords.
const TPrivilegeWord kOracleObjectWords[] = {{gntDelete, "DELETE"}, {gntInsert, "INSERT"}, {gntSelect, "SELECT"},
                                             {gntUpdate, "UPDATE"}, {gntReferences, "REFERENCES"},
                                             {gntExecute, "EXECUTE"}};

const TPrivilegeWord kMSSQLObjectWords[] = {
    {gntDelete, "DELETE"},         {gntInsert, "INSERT"},
    {gntSelect, "SELECT"},         {gntUpdate, "UPDATE"},
    {gntReferences, "REFERENCES"}, {gntExecute, "EXECUTE"},
    {gntTruncateTable, "TRUNCATE TABLE"}, {gntUpdateStatistics, "UPDATE STATISTICS"},
    {gntDeleteStatistics, "DELETE STATISTICS"}};

// Firebird's and the revokes' object words; EXECUTE is added apart.
const TPrivilegeWord kObjectWords[] = {
    {gntDelete, "DELETE"},         {gntInsert, "INSERT"},
    {gntSelect, "SELECT"},         {gntUpdate, "UPDATE"},
    {gntReferences, "REFERENCES"}, {gntTruncateTable, "TRUNCATE TABLE"},
    {gntUpdateStatistics, "UPDATE STATISTICS"}, {gntDeleteStatistics, "DELETE STATISTICS"}};

const TPrivilegeWord kMSSQLSystemWords[] = {
    {gntCreateDatabase, "CREATE DATABASE"},   {gntCreateDefault, "CREATE DEFAULT"},
    {gntCreateFunction, "CREATE FUNCTION"},   {gntCreateProcedure, "CREATE PROCEDURE"},
    {gntCreateRule, "CREATE RULE"},           {gntCreateTable, "CREATE TABLE"},
    {gntCreateView, "CREATE VIEW"},           {gntBackupDatabase, "BACKUP DATABASE"},
    {gntBackupLog, "BACKUP LOG"},             {gntDumpDatabase, "DUMP DATABASE"},
    {gntDumpTransaction, "DUMP TRANSACTION"}, {gntViewAnyDatabase, "VIEW ANY DATABASE"},
    {gntTruncateTable, "TRUNCATE TABLE"},     {gntUpdateStatistics, "UPDATE STATISTICS"}};

// DropDef uses this one table on every dialect for grants of ObjectType -1.
const TPrivilegeWord kRevokeSystemWords[] = {
    {gntCreateDatabase, "CREATE DATABASE"},   {gntCreateDefault, "CREATE DEFAULT"},
    {gntCreateFunction, "CREATE FUNCTION"},   {gntCreateProcedure, "CREATE PROCEDURE"},
    {gntCreateRule, "CREATE RULE"},           {gntCreateTable, "CREATE TABLE"},
    {gntCreateView, "CREATE VIEW"},           {gntBackupDatabase, "BACKUP DATABASE"},
    {gntBackupLog, "BACKUP LOG"},             {gntDumpDatabase, "DUMP DATABASE"},
    {gntDumpTransaction, "DUMP TRANSACTION"}, {gntViewAnyDatabase, "VIEW ANY DATABASE"}};

const TPrivilegeWord kOracleSystemWords[] = {
    {gntCreateDatabaseLink, "CREATE DATABASE LINK"}, {gntCreateSession, "CREATE SESSION"},
    {gntCreatePublicSynonym, "CREATE PUBLIC SYNONYM"}, {gntCreateSynonym, "CREATE SYNONYM"},
    {gntCreateType, "CREATE TYPE"},                  {gntCreateTable, "CREATE TABLE"},
    {gntCreateView, "CREATE VIEW"},                  {gntCreateTrigger, "CREATE TRIGGER"},
    {gntCreateProcedure, "CREATE PROCEDURE"},        {gntCreateSequence, "CREATE SEQUENCE"},
    {gntCreateIndexType, "CREATE INDEXTYPE"},        {gntDropPublicSynonym, "DROP PUBLIC SYNONYM"},
    {gntDropSynonym, "DROP SYNONYM"},                {gntDropType, "DROP TYPE"},
    {gntDropTable, "DROP TABLE"},                    {gntDropView, "DROP VIEW"},
    {gntDropTrigger, "DROP TRIGGER"},                {gntDropProcedure, "DROP PROCEDURE"},
    {gntDropSequence, "DROP SEQUENCE"},              {gntDropIndexType, "DROP INDEXTYPE"},
    {gntUnlimitedTableSpace, "UNLIMITED TABLESPACE"}, {gntForceAnyTransaction, "FORCE ANY TRANSACTION"}};

// The set that is shortened to ALL. It is compared for equality, so a grant with one privilege
// more or less is spelled out word by word.
const TGrantPrivilegeSet kTablePrivileges{gntInsert, gntUpdate, gntDelete, gntSelect, gntReferences};

} // namespace

// --- TRolData -------------------------------------------------------------

TRolData::TRolData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocRole;
}

QString TRolData::ASEInitialPassword()
{
    return aseInitialPassword();
}

void TRolData::SetASEInitialPassword(const QString &Value)
{
    aseInitialPassword() = Value;
}

QString TRolData::MSSQLAddLogin() const
{
    return QStringLiteral("exec sp_addlogin @loginame = N") + SQLString(LoginName);
}

// Maps the server login LoginName to the database user ObjName. The login has to exist by then, so
// the statement from MSSQLAddLogin goes before this one.
QString TRolData::MSSQLGrantDbAccess() const
{
    return QStringLiteral("exec sp_grantdbaccess @loginame = N") + SQLString(LoginName) +
           QStringLiteral(", @name_in_db = N") + SQLString(ObjName);
}

QString TRolData::Def() const
{
    switch (GetDatabaseType()) {
    case dbMSSQL:
        // The user test comes before AppRole, so a user gets a login statement whatever AppRole
        // says. Without a recorded login name the user's own name serves as the login.
        if (UserType == usrUsr)
            return QStringLiteral("exec sp_addlogin @loginame = N") +
                   SQLString(LoginName.isEmpty() ? ObjName : LoginName);
        if (AppRole)
            return QStringLiteral("exec sp_addapprole N") + SQLString(ObjName) + QStringLiteral(", N") +
                   SQLString(QString());
        return QStringLiteral("exec sp_addrole N") + SQLString(ObjName);
    case dbSybaseASE:
        // Each ASE text tests for the name first, so running the script where the object already
        // exists does not raise an error. Logins and roles live in master and switch to it inside
        // the block; a user is added in the current database. CreateDef edits these texts by their
        // exact layout: the "    use master" line and the closing "  end" must stay as they are,
        // or CreateDef must change with them.
        switch (UserType) {
        case usrLgn:
            return QStringLiteral("if (not exists(select name from master.dbo.syslogins where name = ") +
                   SQLString(ObjName) + QStringLiteral("))") + CRLF + QStringLiteral("  begin") + CRLF +
                   QStringLiteral("    use master") + CRLF + QStringLiteral("    exec sp_addlogin ") +
                   QuoteIdent(ObjName) + QStringLiteral(", ") + SQLString(ASEInitialPassword()) + CRLF +
                   QStringLiteral("  end");
        case usrUsr:
            return QStringLiteral("if (not exists(select name from dbo.sysusers where name = ") + SQLString(ObjName) +
                   QStringLiteral("))") + CRLF + QStringLiteral("  exec sp_adduser ") + QuoteIdent(LoginName) +
                   QStringLiteral(", ") + QuoteIdent(ObjName);
        case usrRol:
            return QStringLiteral("if (not exists(select name from master.dbo.syssrvroles where name = ") +
                   SQLString(ObjName) + QStringLiteral("))") + CRLF + QStringLiteral("  begin") + CRLF +
                   QStringLiteral("    use master") + CRLF + QStringLiteral("    create role ") + QuoteIdent(ObjName) +
                   CRLF + QStringLiteral("  end");
        }
        break;
    default: break;
    }
    // Reached by the dialects without a case above, and by an ASE object that is none of the three
    // kinds. The owner is carried only as an SQL comment in front of the statement, because CREATE
    // ROLE here has no clause for it.
    QString text;
    if (!Owner.isEmpty())
        text = QStringLiteral("/* Role: ") + ObjName + QStringLiteral(", Owner: ") + Owner + QStringLiteral(" */") + CRLF;
    return text + QStringLiteral("CREATE ROLE ") + QuoteIdent(ObjName);
}

QString TRolData::CreateDef() const
{
    // An object flagged NoDDL has empty creation text, while Def still returns the full statement.
    if (NoDDL)
        return QString();
    QString text = Def();
    // A user's ASE text never leaves the current database, so it needs no way back.
    if (GetDatabaseType() == dbSybaseASE && UserType != usrUsr) {
        // Must equal the tail that Def writes for ASE logins and roles: the insert position is
        // counted back from the end by this length. With database sales, the line "    use sales"
        // lands after the create statement and before "  end", so it runs only if the block was
        // entered.
        const QString end = CRLF + QStringLiteral("  end");
        const QString database = Objs ? Objs->ConnectionOptions.DatabaseName : QString();
        // Back in the database after master; a side read from a script that
        // names no database cannot go back, and stays where it is instead.
        if (database.isEmpty())
            text.remove(QStringLiteral("    use master") + CRLF);
        else
            text.insert(text.size() - end.size(), CRLF + QStringLiteral("    use ") + database);
    }
    return text;
}

QString TRolData::DropDef() const
{
    if (GetDatabaseType() != dbMSSQL)
        return QStringLiteral("DROP ROLE ") + QuoteIdent(ObjName);
    if (UserType == usrUsr) {
        // SQL Server 2005 keeps these users in every database.
        const QString upper = ObjName.toUpper();
        if (Objs && Objs->MSSQLServerOptions.SQLServerVersion == st_MSSQL2005 &&
            (upper == QStringLiteral("SYS") || upper == QStringLiteral("GUEST") ||
             upper == QStringLiteral("INFORMATION_SCHEMA")))
            return QString();
        // Removes the user from the database only; the server login behind it stays.
        return QStringLiteral("exec sp_revokedbaccess @name_in_db = N") + SQLString(ObjName);
    }
    if (AppRole)
        return QStringLiteral("exec sp_dropapprole @rolename = N") + SQLString(ObjName);
    return QStringLiteral("exec sp_droprole @rolename = N") + SQLString(ObjName);
}

// The word in front keeps a login, a user and a role of the same name apart: sales gives "Login:
// sales", "User: sales" and "Role: sales".
QString TRolData::ObjKeyDef() const
{
    switch (UserType) {
    case usrLgn: return QStringLiteral("Login: ") + ObjName;
    case usrUsr: return QStringLiteral("User: ") + ObjName;
    default: return QStringLiteral("Role: ") + ObjName;
    }
}

// --- TGntData -------------------------------------------------------------

TGntData::TGntData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocGrant;
}

// Starts with a space so that it can follow the privilege words directly: columns b and a give
// SELECT (a, b), apart from quoting. A grant without columns gives an empty string, which leaves
// the statement for the whole object.
QString TGntData::FldsSeq() const
{
    if (Columns.isEmpty())
        return QString();
    // The order of a grant's columns means nothing to the server, and a
    // catalogue lists them by name while a script has them as written: in
    // one order the two read as the same grant.
    QStringList names = Columns;
    // Sorts a copy, before quoting, so Columns itself keeps the order it was read in.
    names.sort();
    QStringList cols;
    for (const QString &c : names)
        cols << QuoteIdent(c);
    return QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
}

namespace {

// The word before the name of a Firebird grant's object: a table or view
// has none.
QString ObjectKeyword(int ObjectType)
{
    switch (ObjectType) {
    case 5: return QStringLiteral("PROCEDURE ");
    case 7: return QStringLiteral("EXCEPTION ");
    case 14: return QStringLiteral("SEQUENCE ");
    case 15: return QStringLiteral("FUNCTION ");
    default: return QString();
    }
}

// The word before a Firebird grantee that is itself a database object. Other grantees, such as
// users and roles, are written by name alone.
QString GranteePrefix(int GranteeType)
{
    switch (GranteeType) {
    case 1: return QStringLiteral("VIEW ");
    case 2: return QStringLiteral("TRIGGER ");
    case 5: return QStringLiteral("PROCEDURE ");
    case 15: return QStringLiteral("FUNCTION ");
    default: return QString();
    }
}

} // namespace

// Works through three families: Oracle, then SQL Server with ASE, then the remaining dialects. In
// the first two a non-empty GrantText wins over the separate fields; in the last it counts only
// for ObjectType -1.
QString TGntData::Def() const
{
    const TDatabaseType db = GetDatabaseType();
    const QString grantOption = GrantOption == 1 ? QStringLiteral(" WITH GRANT OPTION") : QString();
    if (db == dbOracle) {
        // For Oracle the stored text starts after the verb, so GRANT is put in front; the other
        // dialects store the whole statement and return it as it is.
        if (!GrantText.isEmpty())
            return QStringLiteral("GRANT ") + GrantText;
        if (!ObjectName.isEmpty() && !Grantee.isEmpty()) {
            // With no privileges, ObjectName is the thing being granted, as with a role: "GRANT
            // name TO grantee". With privileges it is the object they apply to and follows ON.
            if (Privileges == TGrantPrivilegeSet())
                return QStringLiteral("GRANT ") + ObjectName + QStringLiteral(" TO ") + Grantee;
            return QStringLiteral("GRANT ") + ChopComma(PrivilegeWords(Privileges, kOracleObjectWords)) +
                   QStringLiteral(" ON ") + ObjectName + QStringLiteral(" TO ") + Grantee;
        }
        if (ObjectName.isEmpty() && !Grantee.isEmpty() && Privileges != TGrantPrivilegeSet())
            return QStringLiteral("GRANT ") + ChopComma(PrivilegeWords(Privileges, kOracleSystemWords)) +
                   QStringLiteral(" TO ") + Grantee;
        // Without a grantee, or with neither an object nor privileges, there is no statement to
        // build and the text is empty.
        return QString();
    }
    if (db == dbMSSQL || db == dbSybaseASE) {
        if (!GrantText.isEmpty())
            return GrantText;
        if (ObjectType == -1 && ObjectName.isEmpty())
            return QStringLiteral("GRANT ") + ChopComma(PrivilegeWords(Privileges, kMSSQLSystemWords)) + QStringLiteral(" TO ") +
                   QuoteIdent(Grantee) + grantOption;
        // ObjectType 13 is membership of a role: ObjectName is the role, there is no ON part, and
        // the right to pass it on reads ADMIN OPTION instead of GRANT OPTION. ASE also wants the
        // word ROLE before the name.
        if (ObjectType == 13)
            return QStringLiteral("GRANT ") + (db == dbSybaseASE ? QStringLiteral("ROLE ") : QString()) +
                   QuoteIdent(ObjectName) + QStringLiteral(" TO ") + QuoteIdent(Grantee) +
                   (GrantOption == 1 ? QStringLiteral(" WITH ADMIN OPTION") : QString());
        QString P;
        // On SQL Server, exactly the five table privileges on ObjectType 0 or 1 become ALL. On ASE
        // the same set is listed in full unless gntAll itself is present.
        if (Privileges.contains(gntAll) ||
            ((ObjectType == 0 || ObjectType == 1) && Privileges == kTablePrivileges && db == dbMSSQL))
            P = QStringLiteral("ALL");
        else
            P = ChopComma(PrivilegeWords(Privileges, kMSSQLObjectWords));
        return QStringLiteral("GRANT ") + P + FldsSeq() +
               (ObjectName.isEmpty() ? QString() : QStringLiteral(" ON ") + QuoteIdent(ObjectName)) +
               QStringLiteral(" TO ") + QuoteIdent(Grantee) + grantOption;
    }
    if (ObjectType == -1 && !GrantText.isEmpty())
        return GrantText;
    if (ObjectType == 13)
        return QStringLiteral("GRANT ") + QuoteIdent(ObjectName) + QStringLiteral(" TO ") + QuoteIdent(Grantee) +
               (GrantOption == 1 ? QStringLiteral(" WITH ADMIN OPTION") : QString());
    // Each piece added to P ends in ", " and ChopComma removes the last one: SELECT and EXECUTE on
    // ObjectType 0 grow from "SELECT, " to "SELECT, EXECUTE, " and end as "SELECT, EXECUTE".
    // EXECUTE is missing from kObjectWords because it is appended here; adding it to the table
    // would write it twice. Object types other than 0, 1 and -1 get only ALL, EXECUTE or USAGE.
    QString P;
    if (Privileges.contains(gntAll))
        P = QStringLiteral("ALL, ");
    else if (ObjectType == 0 || ObjectType == 1 || ObjectType == -1)
        P = Privileges == kTablePrivileges ? QStringLiteral("ALL, ") : PrivilegeWords(Privileges, kObjectWords);
    if (Privileges.contains(gntExecute))
        P += QStringLiteral("EXECUTE, ");
    if (Privileges.contains(gntUsage))
        P += QStringLiteral("USAGE, ");
    QString text = QStringLiteral("GRANT ") + ChopComma(P) + FldsSeq();
    if (!ObjectName.isEmpty())
        text += QStringLiteral(" ON ") + ObjectKeyword(ObjectType) + QuoteIdent(ObjectName);
    // EXECUTE on ObjectType 5 named P to GranteeType 2 named T gives GRANT EXECUTE ON PROCEDURE P
    // TO TRIGGER T, apart from quoting.
    return text + QStringLiteral(" TO ") + GranteePrefix(GranteeType) + QuoteIdent(Grantee) + grantOption;
}

// Builds the REVOKE from the fields alone; GrantText is not consulted here, even where Def returns
// it.
QString TGntData::DropDef() const
{
    const TDatabaseType db = GetDatabaseType();
    if (ObjectType == -1)
        return QStringLiteral("REVOKE ") + ChopComma(PrivilegeWords(Privileges, kRevokeSystemWords)) + QStringLiteral(" FROM ") +
               QuoteIdent(Grantee);
    if (ObjectType == 13)
        return QStringLiteral("REVOKE ") + QuoteIdent(ObjectName) + QStringLiteral(" FROM ") + QuoteIdent(Grantee);
    QString P;
    if (Privileges.contains(gntAll) || (ObjectType == 0 && Privileges == kTablePrivileges && db != dbSybaseASE))
        P = QStringLiteral("ALL, ");
    else
        P = PrivilegeWords(Privileges, kObjectWords);
    // For EXECUTE and USAGE, P already carries ON and the object word, so the return below adds
    // just a space before the name; otherwise it adds " ON ". EXECUTE on ObjectType 15 outside SQL
    // Server gives "REVOKE EXECUTE ON FUNCTION F", while INSERT and SELECT give "REVOKE INSERT,
    // SELECT ON T". The keyword is trimmed because its own trailing space would double that one.
    const bool execute = Privileges.contains(gntExecute);
    const bool usage = Privileges.contains(gntUsage);
    if (execute)
        P += db == dbMSSQL       ? QStringLiteral("EXECUTE ON")
             : ObjectType == 15 ? QStringLiteral("EXECUTE ON FUNCTION")
                                : QStringLiteral("EXECUTE ON PROCEDURE");
    else if (usage)
        P += QStringLiteral("USAGE ON ") + ObjectKeyword(ObjectType).trimmed();
    return QStringLiteral("REVOKE ") + (GrantOption == 1 ? QStringLiteral("GRANT OPTION FOR ") : QString()) +
           ChopComma(P) + (execute || usage ? QStringLiteral(" ") : QStringLiteral(" ON ")) + QuoteIdent(ObjectName) +
           QStringLiteral(" FROM ") + GranteePrefix(GranteeType) + QuoteIdent(Grantee);
}

// Keyed by its text in dialect 1 (no quoted names) on every dialect.
QString TGntData::ObjKeyDef() const
{
    return DefWithUnquotedNames();
}

// --- role and grant steps -------------------------------------------------

namespace dbcRoles {

namespace {

// The grant's switch is off; grants of kind coGrant always take part.
bool KindSwitchedOff(const TGntData *G, const TCmpObjSetType &Objects)
{
    return G->GrantKind != coGrant && !Objects.contains(G->GrantKind);
}

// Firebird lists grants on its own tables (PUBLIC's SELECT on the system
// and monitoring tables); they are the engine's to keep.
bool OnEngineObject(const TGntData *G)
{
    // The prefixes are reserved on this dialect only; elsewhere a name that starts with them is an
    // ordinary object.
    if (G->GetDatabaseType() != dbInterBase)
        return false;
    for (const char *prefix : {"RDB$", "MON$", "SEC$"})
        if (G->ObjectName.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

void GenScriptRoleCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    // The order matters: a user refers to a login, so logins are written before users. Each pass
    // walks the whole master list and picks out one kind.
    const std::pair<TUserType, const char *> passes[] = {
        {usrRol, "/* Creating roles */"}, {usrLgn, "/* Creating logins */"}, {usrUsr, "/* Creating users */"}};
    for (const auto &[type, header] : passes) {
        TScriptGroup group(exec, QLatin1String(header));
        ForEachObjOf<TRolData>(Comparer->GetMObjs(), okRoles, [&](TRolData *r) {
            // Having a counterpart is not enough to skip an object; GetObjCreated must hold as
            // well. Begin comes after this test, so a pass that finds nothing never begins its
            // group.
            if (r->UserType != type || (r->RefObj && r->GetObjCreated()))
                return;
            group.Begin();
            if (Comparer->DatabaseType == dbMSSQL && type == usrUsr) {
                // Two statements in this order, since access can be granted only to a login that
                // exists. Both are recorded under the user's name.
                exec->Add(r->MSSQLAddLogin(), stStatement, r->ObjName, dboRole, odbCreate);
                exec->Add(r->MSSQLGrantDbAccess(), stStatement, r->ObjName, dboRole, odbCreate);
            } else {
                exec->Add(r->CreateDef(), stStatement, r->ObjName, dboRole, odbCreate);
            }
            // Follows the object's own statement, because a description can be attached only to
            // something that exists.
            if (descriptions && !r->Description.isEmpty())
                exec->AddDescription(r);
        });
        group.End();
    }
}

// The description is the only difference between existing roles that is scripted here. Roles
// without a counterpart are left out, since GenScriptRoleCreate writes their description along
// with them. The test is plain inequality, so a description that was emptied on the master is
// passed on too.
void GenScriptRoleAlter(TCustomDBComparer *Comparer)
{
    if (!Comparer->CompareObjects.contains(coDescription))
        return;
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    ForEachObjOf<TRolData>(Comparer->GetMObjs(), okRoles, [&](TRolData *r) {
        if (r->UserType == usrRol && r->RefObj && r->RefObj->Description != r->Description)
            exec->AddDescription(r);
    });
}

void GenScriptRoleDrop(TCustomDBComparer *Comparer)
{
    // Users go first because they depend on logins. On SQL Server and ASE this is the only pass,
    // so logins and roles that the master lacks stay on the server.
    std::vector<std::pair<TUserType, const char *>> passes = {{usrUsr, "/* Dropping users */"}};
    if (Comparer->DatabaseType != dbMSSQL && Comparer->DatabaseType != dbSybaseASE)
        passes.insert(passes.end(), {{usrLgn, "/* Dropping logins */"}, {usrRol, "/* Dropping roles */"}});
    for (const auto &[type, header] : passes) {
        TScriptGroup group(Comparer->GetSQLExec(), QLatin1String(header));
        ForEachObjOf<TRolData>(Comparer->GetTObjs(), okRoles, [&](TRolData *r) {
            // Takes target objects with no counterpart on the master, and only while GetObjCreated
            // holds.
            if (r->UserType != type || r->RefObj || !r->GetObjCreated())
                return;
            group.Begin();
            r->DropDependDef();
        });
        group.End();
    }
}

// Revokes target grants that the master lacks or defines differently. These revokes belong before
// the statements of GenScriptGntCreate: if the target grants INSERT, SELECT and the master only
// SELECT, the old grant is revoked whole, and a revoke written after the new grant would take
// SELECT away again.
void GenScriptGntDrop(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TScriptGroup group(exec, QString());
    ForEachObjOf<TGntData>(Comparer->GetTObjs(), okGrants, [&](TGntData *g) {
        if (KindSwitchedOff(g, Comparer->CompareObjects) || !g->GetObjCreated() || OnEngineObject(g))
            return;
        const QString def = g->Def();
        if (g->RefObj && g->RefObj->SameDef(*g))
            return;
        group.Begin();
        // The group has an empty heading, so each revoke is introduced by the GRANT text it
        // undoes. The same text serves as the object name in the next call, as a grant has no name
        // of its own.
        exec->AddComment(QStringLiteral("/* DROP: -- ") + def + QStringLiteral(" */"));
        exec->Add(g->DropDef(), stStatement, def, dboGrant, odbDrop);
    });
    group.End();
}

void GenScriptGntCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TScriptGroup group(exec, QStringLiteral("/* Create(Add) Crant */"));
    ForEachObjOf<TGntData>(Comparer->GetMObjs(), okGrants, [&](TGntData *g) {
        // The same test as for roles: a grant is written if it has no counterpart, or if it has
        // one but GetObjCreated is false. Grants on the engine's tables are left out here as in
        // the drop step, so the two steps agree on what they manage.
        if (KindSwitchedOff(g, Comparer->CompareObjects) || (g->RefObj && g->GetObjCreated()) || OnEngineObject(g))
            return;
        group.Begin();
        exec->Add(g->CreateDef(), stStatement, g->Def(), dboGrant, odbCreate);
    });
    group.End();
}

} // namespace dbcRoles
