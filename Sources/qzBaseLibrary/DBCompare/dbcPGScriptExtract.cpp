/*
 * Pairs script reading with a PostgreSQL parser that fills the structure's own metadata; without a
 * structure there is no parser.
 */
#include "dbcPGScriptExtract.h"

#include "dbcCompObj.h"
#include "dbcDBStructure.h"
#include "dbcPGSQLParser.h"

TPGScriptExtract::TPGScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbPostgreSQL;
}

std::unique_ptr<TCustomParser> TPGScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TPGSQLParser>(DBStructure()->Metadata());
}
