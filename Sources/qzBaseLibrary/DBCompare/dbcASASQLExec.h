#pragma once
// The script executor for SQL Anywhere: scripts in "go" batches, read with
// the SQL Anywhere parser.

#include "dbcDialectSQLExec.h"

class TASASQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TASASQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TASASQLExec"; }

    // The script's own CREATE DATABASE statement creates the database:
    // run as any statement, after connecting and committing.
    bool RunCreateDb() override;

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
    bool LoadLogsCount() const override { return true; }
};
