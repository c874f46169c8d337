#pragma once
// The script executor for PostgreSQL: scripts of ";"-terminated
// statements, read with the PostgreSQL parser.

#include "dbcDialectSQLExec.h"

class TPGSQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TPGSQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TPGSQLExec"; }

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
};
