#pragma once
// The Microsoft SQL Server script side: reads Microsoft SQL Server DDL scripts with the Microsoft SQL Server
// parser, so that a script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TMSSQLScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TMSSQLScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
