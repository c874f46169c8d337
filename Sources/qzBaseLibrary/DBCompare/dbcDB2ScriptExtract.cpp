/*
 * Gives script extraction its DB2 side: the parser it returns fills the model of the attached
 * structure.
 */
#include "dbcDB2ScriptExtract.h"

#include "dbcCompObj.h"
#include "dbcDB2Parser.h"
#include "dbcDBStructure.h"

TDB2ScriptExtract::TDB2ScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbDB2;
}

std::unique_ptr<TCustomParser> TDB2ScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TDB2Parser>(DBStructure()->Metadata());
}
