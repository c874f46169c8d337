/*
 * Ties the shared dialect executor to DB2 through its database type and parser.
 */
#include "dbcDB2SQLExec.h"

#include "dbcDB2Parser.h"

TDB2SQLExec::TDB2SQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbDB2;
}

std::unique_ptr<TCustomSQLParser> TDB2SQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TDB2Parser>(Model);
}
