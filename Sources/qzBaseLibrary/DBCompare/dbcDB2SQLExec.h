#pragma once
// The script executor for DB2: scripts of ";"-terminated statements, read
// with the DB2 parser. That parser fills a model only and reports no
// statement, so a loaded DB2 script leaves the statement list empty and
// running it reports "Update script is empty.".

#include "dbcDialectSQLExec.h"

class TDB2SQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TDB2SQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TDB2SQLExec"; }

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
};
