/*
 * Fits the shared dialect executor to SQL Anywhere: its database type, its script parser, and
 * CREATE DATABASE run as a statement.
 */
#include "dbcASASQLExec.h"

#include "dbcASAParser.h"

TASASQLExec::TASASQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbSybaseASA;
}

std::unique_ptr<TCustomSQLParser> TASASQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TASAParser>(Model);
}

bool TASASQLExec::RunCreateDb()
{
    return RunCreateDbStatement();
}
