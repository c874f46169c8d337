#pragma once
// The SQL Anywhere script side: reads SQL Anywhere DDL scripts with the SQL Anywhere
// parser, so that a script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TASAScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TASAScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
