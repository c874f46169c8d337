#pragma once
// The script executor for Oracle: scripts of ";"-terminated statements
// with PL/SQL blocks closed by a "/" line, read with the Oracle parser.
// CONNECT user/password reconnects as that user.

#include "dbcDialectSQLExec.h"

class TOracleSQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TOracleSQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TOracleSQLExec"; }

    // The script's own CREATE DATABASE statement creates the database:
    // run as any statement, after connecting and committing.
    bool RunCreateDb() override;
    // CONNECT user/password: disconnects, takes the statement's user (its
    // object name) and password (its owner name) into the connection
    // options and connects again.
    bool RunConnect() override;

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
    bool LoadLogsCount() const override { return true; }
    // Procedures and triggers as one block with single line feeds, nothing
    // appended; every other statement with its lines as they are.
    QStringList StatementText(const TStatement &Statement) const override;
};
