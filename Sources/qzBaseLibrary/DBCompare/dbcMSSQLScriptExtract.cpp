/*
 * Sets the database type to MS SQL and supplies a parser over the structure's metadata, or none
 * without a structure.
 */
#include "dbcMSSQLScriptExtract.h"

#include "dbcCompObj.h"
#include "dbcDBStructure.h"
#include "dbcMSSQLParser.h"

TMSSQLScriptExtract::TMSSQLScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbMSSQL;
}

std::unique_ptr<TCustomParser> TMSSQLScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TMSSQLParser>(DBStructure()->Metadata());
}
