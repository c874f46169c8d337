#pragma once
// The Adaptive Server Enterprise script side: reads Adaptive Server Enterprise DDL scripts with the Adaptive Server Enterprise
// parser, so that a script compares with a database of that system.

#include "dbcCustomScriptExtract.h"

class TASEScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TASEScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
};
