#pragma once
// The Adaptive Server Enterprise catalogue extractor: reads a live ASE
// database (its sysobjects family and a few tables of master.dbo) into one
// side of a comparison: rules, defaults, user data types, tables with their
// columns, views, procedures and functions, triggers, indexes, primary,
// unique, foreign and check constraints, roles, logins, users and grants,
// the database options, and the dependencies sysdepends keeps. The stored
// source texts are then read again by the ASE script parser, which
// completes routines, triggers, views and checks and links the columns to
// their types, rules and defaults. It only reads; the connection is closed
// afterwards.
//
//     TDBCConnectionADO connection;        // an ADO connection to ASE
//     connection.SetDatabaseType(dbSybaseASE);
//     TASEDBExtract extract;
//     extract.SetConnection(&connection);
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase();

#include "dbcCatalogueExtract.h"

#include <QtCore/QStringList>

class TDBCCustomConnection;
class TDBCQuery;
class TDbObj;
class TFldData;
class TObjs;

class TASEDBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TASEDBExtract(QObject *Owner = nullptr);
    ~TASEDBExtract() override;

    // True when the extraction ran to its end (also after a stop request);
    // false after a missing connection or side, or a failing statement.
    bool ExtractDatabase() override;

    void ExtractDB();
    void ExtractHeader();
    void ExtractRul();
    void ExtractDef();
    void ExtractTyp();
    void ExtractTbl();
    void ExtractViw();
    void ExtractPrc();
    void ExtractTrg();
    void ExtractIdx();
    void Extract_PK();
    void ExtractUnq();
    void Extract_FK();
    void ExtractChk();
    void ExtractRolUsr();
    void ExtractGnt();
    void ExtractDependencies();
    // Names the objects of the kinds not read: extended procedures, SQLJ
    // functions, encryption keys and precomputed result sets, and the
    // rules and defaults bound to user types.
    void ExtractNotRead();
    void ParseBodies();

    // Types Fld by the catalogue's type name (exact case); a name the side
    // holds as a user type makes it of that type, any other leaves the
    // type as it was. Lengths of character and binary types (national ones
    // halved), precision and scale of float, numeric and decimal.
    void ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale, int Nullable);
    // Obj's source text from syscomments, its rows joined in order.
    void ObjHelpText(TDbObj *Obj);
    // The filed rule, default, type, table, index, view, routine, trigger
    // or constraint with that catalogue id; none for 0 or an id not read.
    TDbObj *ObjByID(int Id) const;

private:
    // The query of the indexes and keys: sixteen columns and their orders,
    // then the step's filter.
    QStringList IndexQuery(const QStringList &Filter) const;
    // Indexes (KeyType -1) or keys of one type from the rows of IndexQuery.
    void ReadIndexRows(int KeyType);
};
