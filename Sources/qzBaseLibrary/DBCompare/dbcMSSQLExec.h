#pragma once
// The script executor for Microsoft SQL Server: scripts in "GO" batches,
// read with the SQL Server parser; statements run in the connection's own
// commit mode.

#include "dbcDialectSQLExec.h"

class TMSSQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TMSSQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TMSSQLExec"; }

    // The script's own CREATE DATABASE statement creates the database:
    // run as any statement, after connecting and committing.
    bool RunCreateDb() override;

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
    bool LoadLogsCount() const override { return true; }
};
