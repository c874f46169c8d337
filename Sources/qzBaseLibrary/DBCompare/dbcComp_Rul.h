#pragma once
// The Transact-SQL objects that stand beside tables: rules and defaults
// (bound to columns and user types by sp_bindrule and sp_bindefault).

#include "dbcDbObj.h"

// A rule or a default: a name and an expression (the Body).
class TRulData : public TDbObj
{
public:
    explicit TRulData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TRulData"; }
    TObjKindList KindList() const override { return okRules; }

    // "CREATE RULE name AS expression".
    QString Def() const override;
    QString DropDef() const override;

protected:
    // "RULE" or "DEFAULT".
    virtual QString KindWord() const { return QStringLiteral("RULE"); }
};

class TDefData : public TRulData
{
public:
    explicit TDefData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TDefData"; }
    TObjKindList KindList() const override { return okDefaults; }

protected:
    QString KindWord() const override { return QStringLiteral("DEFAULT"); }
};
