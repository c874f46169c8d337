#pragma once
// The DB2 catalogue extractor: reads a live DB2 database (its syscat views)
// into one side of a comparison: tables with their columns (identity and
// generated columns included), views with their column names, definition
// texts and function paths, triggers, indexes, and primary-key, unique and
// foreign-key constraints. Objects of the system schemas are left out. The
// objects of the kinds the script reader does not read either (sequences,
// routines, types, modules, variables, aliases and nicknames, masks and
// permissions, roles, servers, wrappers, buffer pools, event monitors,
// security labels and policies, trusted contexts, workloads) are named in
// the side's list of objects not read. The stored texts of views and triggers are then
// read again by the DB2 script parser, which also links the dependencies.
// It only reads; the connection is closed afterwards.
//
//     TDB2DBExtract extract;
//     extract.SetConnection(&connection);   // an ADO connection to DB2
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase();

#include "dbcCatalogueExtract.h"

class TFldData;

class TDB2DBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TDB2DBExtract(QObject *Owner = nullptr);
    ~TDB2DBExtract() override;

    // True when the extraction ran to its end (also after a stop request);
    // false after a missing connection or side, or a failing query.
    bool ExtractDatabase() override;

    void ExtractDB();
    void ExtractHeader();
    void ExtractTbl();
    void ExtractViw();
    void ExtractTrg();
    void ExtractIdx();
    void Extract_PK();
    void ExtractUnq();
    void Extract_FK();
    // DB2 roles and users are not compared: nothing is read.
    void ExtractRolUsr() {}
    void ExtractNotRead();
    void ParseBodies();

    // Types Fld by the catalogue's type name (compared in lower case); a
    // name the side holds as a domain makes it of that domain; any other
    // is reported as "Unknown datatype: " + the name and leaves the type
    // unset.
    void ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale, bool Nullable);

    // The filter that leaves out the system schemas, on the schema column
    // Column.
    static QString SchemaFilter(const QString &Column);
    // The column names of an index's COLNAMES ("+A-B+C"): each with sort
    // order 2 after "-", 0 after "+".
    static std::vector<std::pair<QString, int>> IndexColumns(const QString &ColNames);

private:
    // Primary keys (P) or unique constraints (U).
    void ExtractKeys(const QString &Type);
};
