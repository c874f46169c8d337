/*
 * Gives the shared script reader a SQL Anywhere parser that fills the structure's own model;
 * without a structure there is no parser.
 */
#include "dbcASAScriptExtract.h"

#include "dbcASAParser.h"
#include "dbcCompObj.h"
#include "dbcDBStructure.h"

TASAScriptExtract::TASAScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbSybaseASA;
}

std::unique_ptr<TCustomParser> TASAScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TASAParser>(DBStructure()->Metadata());
}
