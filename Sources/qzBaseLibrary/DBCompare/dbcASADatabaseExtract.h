#pragma once
// The SQL Anywhere catalogue extractor: reads the system tables of the
// owner SYS (and the Transact-SQL views sysobjects for rules and defaults)
// into one side of a comparison: rules, defaults, user data types, tables
// with their columns, publications with their articles, views, procedures
// and functions, triggers, indexes, primary, unique, foreign and check
// keys, and events with their schedules. Objects of the system users (sys,
// dbo, rs_systabgroup, sa_debug) are left out. At the end the SQL Anywhere
// parser re-reads the stored source of every view, procedure and trigger
// and links the dependencies.
//
// Two versions steer the queries: the side's (SQL Anywhere 8 and later keep
// a routine's source in the column source) and the connection's (SQL
// Anywhere 9 keeps keys in SYS.SYSCONSTRAINT; before it unique keys are not
// read and keys have no names).
//
// Roles and users (sp_helprole, sp_helpuser) and permissions are read by
// ExtractRol and ExtractGnt, which the extraction does not call; a caller
// runs them on a connected connection with a query of its own.
//
//     TASADBExtract extract;
//     extract.SetConnection(&connection);   // an ADO connection to SQL Anywhere
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase();

#include "dbcCatalogueExtract.h"

#include <QtCore/QStringList>

class TDBCCustomConnection;
class TDBCQuery;
class TFldData;
class TObjs;

class TASADBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TASADBExtract(QObject *Owner = nullptr);
    ~TASADBExtract() override;

    // True when the extraction ran to its end (also after a stop request);
    // the connection is closed afterwards.
    bool ExtractDatabase() override;

    // The steps of the extraction; they run on the working query, which
    // exists only while ExtractDatabase runs.
    void ExtractDB();
    void ExtractHeader();
    void ExtractRul();
    void ExtractDef();
    void ExtractTyp();
    void ExtractTbl();
    void ExtractPbl();
    void ExtractViw();
    void ExtractPrc();
    void ExtractTrg();
    void ExtractIdx();
    void Extract_PK();
    void ExtractUnq();
    void Extract_FK();
    void ExtractChk();
    void ExtractEvt();
    // Nothing to read: the parser gives every dependency.
    void ExtractDependencies();
    // Names the objects of the kinds not read: sequences, materialized
    // views, proxy tables, text configurations, web services, remote
    // servers, external logins, messages, dbspaces, login policies,
    // certificates and LDAP servers, and the grants and users.
    void ExtractNotRead();
    // Names the users, their authorities and memberships, and the
    // privileges granted on tables, views, their columns and procedures,
    // as the parser names those of a script (ASAGrantName): what the owner
    // has of its own objects and the users every database has are not
    // named.
    void NameGrants();
    void ParseBodies();

    // Not part of the extraction: roles and users, and the permissions on
    // tables, procedures and views, read on Query (a query of the caller
    // on a connected connection; the working query while an extraction
    // runs when none is given).
    void ExtractRol(TDBCQuery *Query = nullptr);
    void ExtractGnt(TDBCQuery *Query = nullptr);

    // Types Fld by the SQL Anywhere type name (a name the side holds as a
    // user type makes it of that type; any other is reported and leaves
    // the type as it was); lengths of character and binary types (national
    // ones halved), precision and scale of NUMERIC and DECIMAL, nullable
    // when Nullable is 1.
    void ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale, int Nullable);

private:
    template <typename T>
    void ExtractSysObjects(const QString &Title, const QString &Where);
    // The columns of an index (or of the index of a unique key) into List.
    void ReadIndexColumns(TDBCQuery *Query, const QString &TableId, const QString &IndexId,
                          class TFldList *List, TDbObj *Owner, QStringList *Names);
    // The connection keeps keys in SYS.SYSCONSTRAINT (SQL Anywhere 9).
    bool ConstraintCatalog() const;
};
