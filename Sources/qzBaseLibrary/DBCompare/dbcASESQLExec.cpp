/*
 * Marks the executor as dbSybaseASE and builds a new TASEParser on the caller's model.
 */
#include "dbcASESQLExec.h"

#include "dbcASEParser.h"

TASESQLExec::TASESQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbSybaseASE;
}

std::unique_ptr<TCustomSQLParser> TASESQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TASEParser>(Model);
}
