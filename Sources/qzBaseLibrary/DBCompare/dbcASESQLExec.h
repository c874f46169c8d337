#pragma once
// The script executor for Adaptive Server Enterprise: scripts in "go"
// batches, read with the ASE parser; statements run in the connection's own
// commit mode.

#include "dbcDialectSQLExec.h"

class TASESQLExec : public TDialectSQLExec
{
    Q_OBJECT
public:
    explicit TASESQLExec(QObject *Owner = nullptr);

    const char *ClassName() const override { return "TASESQLExec"; }

protected:
    std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) override;
};
