#pragma once
// The Oracle script side: reads Oracle DDL scripts with the Oracle
// parser, so that a script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TOracleScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TOracleScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
