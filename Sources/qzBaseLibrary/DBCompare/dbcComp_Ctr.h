#pragma once
// Constraints of the schema comparison model: primary and unique keys,
// foreign keys, checks, column defaults (MS SQL, ASE), NOT NULL (Oracle)
// and column-level REFERENCES; the tests that recognise a name the server
// generated; the constraint steps of the upgrade script.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

#include <functional>

enum TConstraintType { ctPKey, ctUnique, ctFKey, ctCheck, ctKey, ctDefault, ctNotNull, ctReferences };
using TConstraintTypeSet = TqzSet<TConstraintType>;
enum TUDAction { udaNoAction, udaRestrict, udaCascade, udaDefault, udaNull };
enum TMatchAction { maSimple, maFull, maPartial };

class TCtrData : public TDbObj
{
public:
    explicit TCtrData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TCtrData"; }
    TObjKindList KindList() const override { return okConstraints; }

    TConstraintType CtType = ctFKey;
    TTableSpace TableSpace;
    QString TblName;
    // The referenced table (foreign key, REFERENCES) and its schema (MS SQL).
    QString RefTblName;
    QString RefSchema;
    // Constrained columns in order.
    QStringList Fields;
    // SQL Anywhere: owner of the referenced table; foreign-key role name.
    QString RefOwner;
    QString RoleName;
    QStringList RefFlds;
    // PostgreSQL match type; not written.
    TMatchAction MatchAction = maSimple;
    TUDAction OnUpdate = udaNoAction;
    TUDAction OnDelete = udaNoAction;
    // Firebird: the backing index is descending.
    bool DescIndex = false;
    // The backing index: Firebird's index name, MySQL's unique key name,
    // for the other dialects a clause written as it stands.
    QString IndexName;
    bool CheckOnCommit = false;
    bool Clustered = false;
    // A default bound to its column by sp_bindefault, as SQL Server's
    // catalogue gives it: no constraint of the table, taken off by
    // sp_unbindefault.
    bool BoundDefault = false;
    // As read by the MS SQL and ASE back ends; not written.
    bool WithCheck = false;
    bool NoCheck = false;
    int FillFactor = 0;
    bool NotForReplication = false;
    bool Deferrable = false;
    // PostgreSQL: a deferrable constraint checked at commit unless a
    // transaction says otherwise (INITIALLY DEFERRED).
    bool InitiallyDeferred = false;
    // PostgreSQL: a check or foreign key the rows a table had when it was
    // added were not checked against (NOT VALID).
    bool NotValid = false;
    // Not written.
    TIndexOptions IndexOptions;

    void SetTblName(const QString &Value);
    void SetRefTblName(const QString &Value);
    void SetRefSchema(const QString &Value);
    // Sets the type and the object code that goes with it.
    void SetCtType(TConstraintType Type);
    // The quoted names joined by ", ".
    QString GetFields() const;
    QString GetRefFlds() const;
    QString UsingIndexDef() const;
    // The constraint clause; Inline for a default written inside its
    // column's definition (no FOR clause for a single column).
    QString ConstraintDef(bool Inline = false) const;
    QString OracleNotNullDef() const;
    // " REPLACE column DEFAULT Value": how ASE sets (or, with NULL, drops)
    // the default of the constraint's column.
    QString ASEReplaceDefault(const QString &Value) const;

    // True when the name is one MS SQL (ASE) generated: it then moves into
    // SysName.
    bool MSSQLCheckSysName();
    bool ASECheckSysName();
    // True when the name is one DB2 or PostgreSQL generated; changes nothing.
    bool DB2CheckSysName() const;
    bool PGCheckSysName() const;
    // The dialect's test (PostgreSQL, DB2); a generated name moves into
    // SysName.
    void CheckSysName();

    QString GetCaption() const override;
    QString Def() const override;
    QString DropDef() const override;
    // PostgreSQL: ALTER TABLE ... VALIDATE CONSTRAINT, of a constraint
    // added NOT VALID.
    QString ValidateDef() const;
    // A key without a name is filed under its definition, written with
    // unquoted names.
    QString ObjKeyDef() const override;
    TDbObject StatementObjType() const override;
    // Creates the table and columns it is on first.
    void DoBeforeCreate() override;
    // Before a key is dropped the script reconnects (Firebird) and drops the
    // foreign keys that reference it.
    void DoBeforeDrop() override;

private:
    // The table part of the statements: owner, schema and table.
    QString TableDef() const;
};

class TCustomDBComparer;
class TCustomObjs;

// A script's ALTER TABLE ... DROP CONSTRAINT: the first constraint of Table
// in Objs that Which takes leaves the model (unlinked and freed); false
// when there is none.
bool DropTableConstraint(TCustomObjs *Objs, const QString &Table, const std::function<bool(TCtrData &)> &Which);

// The constraint steps of the upgrade script.
namespace dbcConstraints {
// Creates the master's constraints of the given types that are not
// created, in passes by type.
void GenScriptCtrCreate(TCustomDBComparer *Comparer, TConstraintTypeSet Types);
// Drops the target's constraints that the master lacks or has changed. A
// Firebird constraint with neither name nor system name cannot be dropped:
// that is reported as an error naming its table.
void GenScriptCtrDrop(TCustomDBComparer *Comparer);
} // namespace dbcConstraints
