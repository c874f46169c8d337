#pragma once
// The Firebird catalogue extractor: reads the RDB$ tables of a live
// database through a library connection into one side of a comparison
// (external and PSQL functions, domains, tables, views, generators,
// procedures, triggers, indexes, exceptions, keys, checks, roles and
// grants), then parses the bodies so that the side knows what uses what.
// It only reads. Every failure is reported through OnErrorMessage and
// recorded in the extractor's message manager; ExtractDatabase answers
// false when the run stopped on one, and a caller also tests the error
// count (a body that does not parse, a column of a missing domain).
//
//     TDBCConnectionIBDAC connection;       // on a TIBCConnection
//     TDBStructure side;
//     TIBDBExtract extract;
//     extract.SetConnection(&connection);
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase() && extract.GetMsgManager().GetErrCount() == 0;

#include "dbcCustomExtract.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <memory>

class TDBCCustomConnection;
class TDBCQuery;
class TDbObj;
class TFldData;
class TObjs;

class TIBDBExtract : public TCustomExtract
{
    Q_OBJECT
public:
    explicit TIBDBExtract(QObject *Owner = nullptr);
    ~TIBDBExtract() override;

    TDBCCustomConnection *DBCConnection() const { return m_connection; }
    void SetConnection(TDBCCustomConnection *Value) { m_connection = Value; }

    // Clears the side and reads the database into it over a fresh
    // attachment with the side's Firebird options; leaves the connection
    // closed. False when a check or a step failed (reported); the objects
    // read before a failure stay in the side.
    bool ExtractDatabase() override;

    // The numeric decoding of a type read from the catalogue: a scaled
    // SMALLINT, INTEGER, BIGINT (ODS 10 and later) or DOUBLE PRECISION
    // with sub type 1 or 2 becomes NUMERIC or DECIMAL of its precision
    // and scale; Fld already holds the type code and base type. A null
    // Precision counts as 0.
    void DecodeNumericType(int FieldType, int SubType, const QVariant &Precision, const QVariant &Scale,
                           TFldData *Fld, bool HasPrecision) const;

    // What the last database read had in its catalogue.
    struct Capabilities
    {
        bool FieldPrecision = false;
        bool FunctionArgumentPrecision = false;
        bool RelationType = false;
        bool GeneratorDescription = false;
        bool RoleDescription = false;
        bool RoleSystemFlag = false;
        bool RolesTable = false;
        bool UpdateRule = false;
        bool DeleteRule = false;
        bool ParameterMechanism = false;
        // Firebird 3: PSQL functions in RDB$FUNCTIONS, packages.
        bool LegacyFlag = false;
        bool Packages = false;
    };
    const Capabilities &Catalogue() const { return m_caps; }

    // The steps, in the order ExtractDatabase runs them; each needs the
    // connection open.
    void ExtractDBInfo();
    void ExtractUdf();
    void ExtractDmn();
    void ExtractTbl();
    void ExtractViw();
    void ExtractGnr();
    void ExtractPrc();
    void ExtractTrg();
    void ExtractIdx();
    void ExtractExc();
    void Extract_Pk();
    void ExtractUnq();
    void Extract_Fk();
    void ExtractChk();
    void ExtractRol();
    void ExtractGnt();
    void ParsingBodies();
    // The foreign-key query.
    QString SQL_ExtractFrk() const;

private:
    void ExtractHeader();
    void ExtractDb();
    TObjs *Side() const;
    // A query on the connection; the caller owns it.
    std::unique_ptr<TDBCQuery> NewQuery() const;
    // " and <Column> not like 'ZAZ$%' " when the side ignores those
    // objects; empty otherwise.
    QString ZazFilter(const QString &Column) const;
    void AddToLog(const QString &Text);
    // Logs the object ("---" and its name, or LogLine), files it in the
    // side and answers whether the run is to stop.
    bool FileObject(std::unique_ptr<TDbObj> Obj);
    bool FileObject(std::unique_ptr<TDbObj> Obj, const QString &LogLine);
    // Rows of a counting query for the detailed progress; -1 without a
    // listener.
    int CountRows(const QString &From);
    void ReadPsqlFunctions();
    // Parameters of a procedure or PSQL function from a query over
    // RDB$FIELDS aliased F with the parameter's own columns.
    void ReadParameter(TDBCQuery &q, TFldData *Fld, const QString &Owner);

    QPointer<TDBCCustomConnection> m_connection;
    Capabilities m_caps;
};
