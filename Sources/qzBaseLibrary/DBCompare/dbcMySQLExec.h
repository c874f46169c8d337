#pragma once
// The script executor for MySQL and MariaDB: scripts of ";"-terminated
// statements, read with the MySQL parser.

#include "dbcDialectSQLExec.h"

class TMySQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TMySQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TMySQLExec"; }

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
};
