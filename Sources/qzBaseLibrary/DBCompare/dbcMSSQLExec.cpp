/*
 * Ties the shared script executor to SQL Server: it sets the database type and supplies the
 * parser.
 */
#include "dbcMSSQLExec.h"

#include "dbcMSSQLParser.h"

TMSSQLExec::TMSSQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbMSSQL;
}

std::unique_ptr<TCustomSQLParser> TMSSQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TMSSQLParser>(Model);
}

bool TMSSQLExec::RunCreateDb()
{
    return RunCreateDbStatement();
}
