#pragma once
// Generators of the schema comparison model: Firebird/InterBase generators,
// Oracle and PostgreSQL sequences, and the START WITH / INCREMENT BY / CACHE parameters of
// DB2 identity columns; the generator steps of the upgrade script. A
// generator's current value is no part of the model: an upgrade never sets
// it.

#include "dbcDbObj.h"

#include <utility>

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
    // PostgreSQL: the column that owns the sequence (OWNED BY), which the
    // sequence goes with when it is dropped; empty when none does.
    QString OwnedByTable;
    QString OwnedByColumn;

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

// PostgreSQL: the least and greatest value of a sequence of Type
// ("smallint", "integer", "bigint").
std::pair<QString, QString> PGSequenceLimits(const QString &Type);
// PostgreSQL: the catalogue's name of an integer type as written (int4,
// INT, integer: "integer").
QString PGSequenceTypeName(const QString &Written);
// PostgreSQL: the options a script leaves out, as the server fills them
// for a sequence of its DataType (bigint when none), so that a sequence
// read from a script reads as the catalogue reads it. NoMin and NoMax: NO
// MINVALUE and NO MAXVALUE were written.
void PGFillSequenceDefaults(TGnrData &Sequence, bool NoMin = false, bool NoMax = false);
// PostgreSQL: the options of a filled sequence that differ from those the
// server gives a sequence of its type and direction, each as written in
// CREATE SEQUENCE ("START WITH 100", "CYCLE"); what an identity column
// writes of its sequence.
QStringList PGSequenceOptionsSet(const TGnrData &Sequence);
// PostgreSQL: the options From must change to be To, each as ALTER
// SEQUENCE writes it ("INCREMENT BY 5", "NO CYCLE").
QStringList PGSequenceChanges(const TGnrData &From, const TGnrData &To);
// PostgreSQL refuses a minimum raised above the value a sequence has
// reached (a maximum lowered below it, counting down): the statement that
// moves the sequence (named by the regclass expression Sequence) up to the
// new minimum first, when it is below it; empty when the range does not
// close in on that side.
QString PGSequenceIntoRange(const QString &Sequence, const TGnrData &From, const TGnrData &To);

class TCustomDBComparer;

// The generator steps of the upgrade script.
namespace dbcGenerators {
void GenScriptGenrCreate(TCustomDBComparer *Comparer);
// Oracle: one ALTER SEQUENCE per changed clause; every dialect: changed
// descriptions.
void GenScriptGenrAlter(TCustomDBComparer *Comparer);
void GenScriptGenrDrop(TCustomDBComparer *Comparer);
} // namespace dbcGenerators
