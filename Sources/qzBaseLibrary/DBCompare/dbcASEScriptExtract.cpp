/*
 * Sets the database type and builds the parser on the metadata of the structure being filled.
 */
#include "dbcASEScriptExtract.h"

#include "dbcASEParser.h"
#include "dbcCompObj.h"
#include "dbcDBStructure.h"

TASEScriptExtract::TASEScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbSybaseASE;
}

std::unique_ptr<TCustomParser> TASEScriptExtract::CreateParser()
{
    // The result is null while no structure is set.
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TASEParser>(DBStructure()->Metadata());
}
