#pragma once
// The DB2 script side: reads DB2 DDL scripts with the DB2 parser, so that a
// script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TDB2ScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TDB2ScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
