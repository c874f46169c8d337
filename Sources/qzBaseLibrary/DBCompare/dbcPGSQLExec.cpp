/*
 * Lets the base script executor run PostgreSQL scripts by giving it this dialect's parser.
 */
#include "dbcPGSQLExec.h"

#include "dbcPGSQLParser.h"

TPGSQLExec::TPGSQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbPostgreSQL;
}

std::unique_ptr<TCustomSQLParser> TPGSQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TPGSQLParser>(Model);
}
