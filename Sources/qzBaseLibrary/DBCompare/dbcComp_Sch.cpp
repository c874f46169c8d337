/*
 * Writes the schema part of the upgrade script by walking one side's schema list in each step:
 * creation and description changes go over the master's schemas, dropping goes over the target's.
 * RefObj links a schema to its counterpart on the other side, and a missing link marks a schema as
 * new or surplus. The three steps first ask HasSchemas, which judges by the target's database
 * type.
 */
#include "dbcComp_Sch.h"

#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomSQLExec.h"

TSchData::TSchData(TCustomObjs *Objs) : TDbObj(Objs) {}

QString TSchData::Def() const
{
    QString def = QStringLiteral("CREATE SCHEMA ") + QuoteIdent(ObjName);
    // An owner equal to the schema's own name adds nothing: sales owned by sales gives plain
    // CREATE SCHEMA, owned by dbo it gains AUTHORIZATION.
    if (GetDatabaseType() == dbMSSQL && !OwnerName.isEmpty() && OwnerName != ObjName)
        def += QStringLiteral(" AUTHORIZATION ") + QuoteIdent(OwnerName);
    return def;
}

QString TSchData::DropDef() const
{
    return QStringLiteral("DROP SCHEMA ") + QuoteIdent(ObjName);
}

bool TSchData::IsSystemSchema() const
{
    return GetDatabaseType() == dbMSSQL && !SysName.isEmpty() && SysName == ObjName;
}

namespace dbcSchemas {

namespace {

bool HasSchemas(TCustomDBComparer *Comparer)
{
    const TObjs *target = Comparer->GetTObjs();
    if (!target)
        return false;
    switch (target->DatabaseType) {
    case dbOracle:
    case dbMSSQL:
    case dbPostgreSQL:
    case dbDB2: return true;
    default: return false;
    }
}

bool IsPublic(const TSchData *Schema)
{
    return Schema->GetDatabaseType() == dbPostgreSQL && Schema->ObjName == QLatin1String("public");
}

// A schema the steps leave alone.
bool Untouchable(const TSchData *Schema)
{
    return Schema->NoDDL || IsPublic(Schema) || Schema->IsSystemSchema();
}

} // namespace

void GenScriptSchCreate(TCustomDBComparer *Comparer)
{
    if (!HasSchemas(Comparer))
        return;
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    ForEachObjOf<TSchData>(Comparer->GetMObjs(), okSchemas, [exec](TSchData *s) {
        if (Untouchable(s) || (s->RefObj && s->GetObjCreated()))
            return;
        s->CreateDependDef();
        // A new schema comes with its description.
        if (exec && !s->Description.isEmpty())
            exec->AddDescription(s);
    });
}

void GenScriptSchAlter(TCustomDBComparer *Comparer)
{
    if (!HasSchemas(Comparer))
        return;
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    ForEachObjOf<TSchData>(Comparer->GetMObjs(), okSchemas, [exec](TSchData *s) {
        // A description emptied in the master differs too and is passed on; a schema without a
        // counterpart has nothing to level.
        if (!s->RefObj || IsPublic(s) || s->Description == s->RefObj->Description)
            return;
        if (exec)
            exec->AddDescription(s);
    });
}

void GenScriptSchDrop(TCustomDBComparer *Comparer)
{
    if (!HasSchemas(Comparer))
        return;
    ForEachObjOf<TSchData>(Comparer->GetTObjs(), okSchemas, [](TSchData *s) {
        // Asking GetObjCreated keeps a schema already marked as gone from being dropped twice.
        if (!Untouchable(s) && !s->RefObj && s->GetObjCreated())
            s->DropDependDef();
    });
}

} // namespace dbcSchemas
