/*
 * Ties the shared script extract to MySQL by supplying a TMySQLParser over the structure's
 * metadata, or none without a structure.
 */
#include "dbcMySQLScriptExtract.h"

#include "dbcCompObj.h"
#include "dbcDBStructure.h"
#include "dbcMySQLParser.h"

TMySQLScriptExtract::TMySQLScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbMySQL;
}

std::unique_ptr<TCustomParser> TMySQLScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TMySQLParser>(DBStructure()->Metadata());
}
