#pragma once
// Generators of the schema comparison model: Firebird/InterBase generators,
// Oracle and PostgreSQL sequences, and the START WITH / INCREMENT BY / CACHE parameters of
// DB2 identity columns; the generator steps of the upgrade script. A
// generator's current value is no part of the model: an upgrade never sets
// it.

#include "dbcDbObj.h"

class TGnrData : public TDbObj
{
public:
    explicit TGnrData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TGnrData"; }
    TObjKindList KindList() const override { return okGenerators; }

    // The numbers as the catalogue or the script gives them; empty = none.
    QString MaxValue;
    QString Cache;
    bool NoCache = false;
    QString MinValue;
    // Oracle: the catalogue's last number.
    QString StartValue;
    QString IncrementBy;
    bool NoMinValue = true;
    bool NoMaxValue = true;
    bool Order = false;
    bool Cycle = false;
    // PostgreSQL: the sequence's type (smallint, integer, bigint).
    QString DataType;

    // 27 nines (Oracle's largest value) means no maximum.
    void SetMaxValue(const QString &Value);
    // "0" means no cache.
    void SetCache(const QString &Value);
    // Setting it clears Cache.
    void SetNoCache(bool Value);
    // DB2: "(START WITH s, INCREMENT BY i, CACHE c)"; empty elsewhere.
    QString ParamDef() const;

    // PostgreSQL: " AS type INCREMENT BY ... [NO] CYCLE".
    QString PGSQLOptions() const;
    QString Def() const override;
    // Empty for the dialects that have no generators of their own.
    QString DropDef() const override;
};

class TCustomDBComparer;

// The generator steps of the upgrade script.
namespace dbcGenerators {
void GenScriptGenrCreate(TCustomDBComparer *Comparer);
// Oracle: one ALTER SEQUENCE per changed clause; every dialect: changed
// descriptions.
void GenScriptGenrAlter(TCustomDBComparer *Comparer);
void GenScriptGenrDrop(TCustomDBComparer *Comparer);
} // namespace dbcGenerators
