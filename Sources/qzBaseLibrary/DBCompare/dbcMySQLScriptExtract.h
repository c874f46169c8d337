#pragma once
// The MySQL script side: reads MySQL DDL scripts with the MySQL
// parser, so that a script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TMySQLScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TMySQLScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
