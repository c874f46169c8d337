#pragma once
// The Transact-SQL rule: a condition that columns and user types are bound
// to with sp_bindrule, standing beside the tables; and the script steps that
// rules and defaults (dbcComp_Def.h) share.

#include "dbcDbObj.h"

class TCustomDBComparer;
class TFldData;
class TTblData;

class TRulData : public TDbObj
{
public:
    explicit TRulData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TRulData"; }
    TObjKindList KindList() const override { return okRules; }

    // The script named the object in brackets (not used by the DDL).
    bool BracketedName = false;
    // The condition (a default's value expression), as written after AS.
    QString Expression;

    // On MS SQL "CREATE RULE [name] AS expression" (the plain name in
    // brackets), or the source text as the catalogue gave it when no
    // expression was read; on other dialects "CREATE RULE " + the quoted
    // name + " AS " + expression.
    QString Def() const override;
    // Def, even with NoDDL.
    QString CreateDef() const override { return Def(); }

protected:
    // "RULE" or "DEFAULT".
    virtual QString KindWord() const { return QStringLiteral("RULE"); }
};

// The script steps of rules and defaults, run on MS SQL only. A rule (a
// default) pairs with the one filed under the same key on the other side:
// the owner-qualified name.
namespace dbcRules {
// A column as sp_bindrule names it: "table.column", on SQL Server with the
// table's schema in front.
QString BoundColumnName(const TTblData *Table, const TFldData *Column);
void GenScriptRulCreate(TCustomDBComparer *Comparer);
// A rule whose definition differs is dropped and created again.
void GenScriptRulAlter(TCustomDBComparer *Comparer);
void GenScriptRulDrop(TCustomDBComparer *Comparer);
// After the tables' steps: the master's column bindings (sp_bindrule) on
// new tables and columns, and with PairedColumns (a dialect whose sides
// both read the bindings) on the columns both sides have, where the rule
// steps leave them otherwise; a paired column the master leaves unbound is
// unbound.
void GenScriptColumnBindings(TCustomDBComparer *Comparer, bool PairedColumns);

// The three steps for the kind list Kind, whose comments name the kind
// Word ("Rule", "Default").
void GenScriptCreate(TCustomDBComparer *Comparer, TObjKindList Kind, const QString &Word);
void GenScriptAlter(TCustomDBComparer *Comparer, TObjKindList Kind, const QString &Word);
void GenScriptDrop(TCustomDBComparer *Comparer, TObjKindList Kind, const QString &Word);
} // namespace dbcRules
