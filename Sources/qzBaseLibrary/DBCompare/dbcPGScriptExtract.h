#pragma once
// The PostgreSQL script side: reads PostgreSQL DDL scripts with the PostgreSQL
// parser, so that a script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TPGScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TPGScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
