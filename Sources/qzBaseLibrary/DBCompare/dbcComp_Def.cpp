/*
 * Gives a Transact-SQL default its object code and hands its create, alter and drop steps to the
 * shared rule steps, with okDefaults and a word for messages.
 */
#include "dbcComp_Def.h"

TDefData::TDefData(TCustomObjs *Objs) : TRulData(Objs)
{
    ObjCode = ocDefault;
}

namespace dbcDefaults {

void GenScriptDefCreate(TCustomDBComparer *Comparer)
{
    dbcRules::GenScriptCreate(Comparer, okDefaults, QStringLiteral("Default"));
}

void GenScriptDefAlter(TCustomDBComparer *Comparer)
{
    dbcRules::GenScriptAlter(Comparer, okDefaults, QStringLiteral("Default"));
}

void GenScriptDefDrop(TCustomDBComparer *Comparer)
{
    dbcRules::GenScriptDrop(Comparer, okDefaults, QStringLiteral("Default"));
}

} // namespace dbcDefaults
