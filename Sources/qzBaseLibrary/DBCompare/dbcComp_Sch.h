#pragma once
// Schemas of the schema comparison model (Oracle, MS SQL, PostgreSQL, DB2)
// and their steps of the upgrade script: created near the start, their
// descriptions brought level next, dropped near the end.

#include "dbcDbObj.h"

class TCustomDBComparer;

// A schema with its owner (AUTHORIZATION) in OwnerName. MS SQL marks its
// system schemas by storing the schema's own name in SysName: those are
// never created or dropped.
class TSchData : public TDbObj
{
public:
    explicit TSchData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TSchData"; }
    TObjKindList KindList() const override { return okSchemas; }

    // "CREATE SCHEMA name"; MS SQL adds " AUTHORIZATION owner" when an owner
    // other than the schema itself is set.
    QString Def() const override;
    QString DropDef() const override;
    // An MS SQL system schema.
    bool IsSystemSchema() const;
};

namespace dbcSchemas {
// Each does nothing unless the target side is Oracle, MS SQL, PostgreSQL
// or DB2; PostgreSQL's "public" and the MS SQL system schemas are left
// alone.
void GenScriptSchCreate(TCustomDBComparer *Comparer);
void GenScriptSchAlter(TCustomDBComparer *Comparer);
void GenScriptSchDrop(TCustomDBComparer *Comparer);
} // namespace dbcSchemas
