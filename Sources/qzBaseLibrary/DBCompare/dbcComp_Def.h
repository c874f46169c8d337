#pragma once
// The Transact-SQL default: a value expression that columns and user types
// are bound to with sp_bindefault. Built like a rule (dbcComp_Rul.h).

#include "dbcComp_Rul.h"

class TDefData : public TRulData
{
public:
    explicit TDefData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TDefData"; }
    TObjKindList KindList() const override { return okDefaults; }

protected:
    QString KindWord() const override { return QStringLiteral("DEFAULT"); }
};

namespace dbcDefaults {
void GenScriptDefCreate(TCustomDBComparer *Comparer);
// A default whose definition differs is dropped and created again.
void GenScriptDefAlter(TCustomDBComparer *Comparer);
void GenScriptDefDrop(TCustomDBComparer *Comparer);
} // namespace dbcDefaults
