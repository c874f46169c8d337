#pragma once
// Indexes of the schema comparison model, for every dialect, and the index
// steps of the upgrade script. An index that backs a key is part of that
// constraint, not an index here.

#include "dbcComp_Tbl.h"
#include "dbcDbObj.h"

#include <QtCore/QStringList>

class TIdxData : public TDbObj
{
public:
    explicit TIdxData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TIdxData"; }
    TObjKindList KindList() const override { return okIndexes; }

    TTableSpace TableSpace;
    bool Unique = false;
    // Firebird: a descending index.
    bool Descending = false;
    QString TblName;
    // The segments in key order; each column carries its sort order
    // (SortOrder 2: descending) and, for MySQL, its prefix length.
    TFldList Flds;
    bool Active = true;
    // Segments as the catalogue counts them.
    int SegmentCount = 0;
    // MS SQL, SQL Anywhere.
    bool Clustered = false;
    // MS SQL: the file group ("ON"), XML indexes, included columns.
    QString FileGroup;
    bool PrimaryXml = false;
    bool XmlIndex = false;
    TFldList IncludeCols;
    QString XmlUsing;
    TIndexOptions XmlIndexOptions;
    // Oracle domain index type, or the PostgreSQL access method other than
    // btree; Oracle PARAMETERS.
    QString IndexType;
    // PostgreSQL: the access method (USING); empty for btree.
    QString Method;
    QString Parameters;
    // Oracle: the cluster of a cluster index (not written).
    QString ClusterName;
    bool NoLogging = false;
    QString TableSpaceName;
    bool Compress = false;
    bool NoCompress = false;
    // MS SQL: the fill factor and WITH options as created; not written and
    // never a difference.
    int FillFactor = 0;
    TIndexOptions IndexOptions;
    // MySQL.
    bool FullText = false;
    bool Spatial = false;
    // DB2.
    bool AllowReverseScans = false;
    // PostgreSQL partial and MS SQL filtered indexes: the condition of the
    // rows indexed (WHERE), without the word.
    QString Where;
    // PostgreSQL: a unique index takes rows whose keys are null alike
    // (NULLS NOT DISTINCT).
    bool NullsNotDistinct = false;

    // Appends a segment and answers its column.
    TFldData *AddFld(const QString &Name, bool Descending = false);
    TFldData *AddIncludeCol(const QString &Name);
    void ClearFlds();
    // The segments for the DDL: quoted names, " DESC", MySQL prefix lengths;
    // PostgreSQL collations, operator classes and the order of nulls.
    QString GetFlds() const;
    QString GetIncludeCols() const;
    QString Def() const override;
    QString DropDef() const override;
    // Before the drop of a Firebird index the script reconnects.
    void DoBeforeDrop() override;
};

class TCustomDBComparer;

// The index steps of the upgrade script.
namespace dbcIndexes {
// Drops the target's indexes that the master lacks.
void GenScriptIdxDrop(TCustomDBComparer *Comparer);
// Creates the master's indexes that the target lacks (made inactive after
// when they are inactive).
void GenScriptIdxCreate(TCustomDBComparer *Comparer);
// Re-creates changed indexes; an index that differs only in being active
// is switched with ALTER INDEX.
void GenScriptIdxAlter(TCustomDBComparer *Comparer);
} // namespace dbcIndexes
