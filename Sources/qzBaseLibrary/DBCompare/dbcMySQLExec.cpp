/*
 * Ties the common script executor to MySQL: its database type and its parser.
 */
#include "dbcMySQLExec.h"

#include "dbcMySQLParser.h"

TMySQLExec::TMySQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbMySQL;
}

std::unique_ptr<TCustomSQLParser> TMySQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TMySQLParser>(Model);
}
