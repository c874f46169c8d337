/*
 * Gives the shared script extractor an Oracle parser that fills the structure's metadata; without
 * a structure there is no parser to give.
 */
#include "dbcOracleScriptExtract.h"

#include "dbcCompObj.h"
#include "dbcDBStructure.h"
#include "dbcOracleParser.h"

TOracleScriptExtract::TOracleScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbOracle;
}

std::unique_ptr<TCustomParser> TOracleScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TOracleParser>(DBStructure()->Metadata());
}
