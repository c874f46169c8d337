#pragma once
// The Microsoft SQL Server catalogue extractor: reads a live SQL Server
// database into one side of a comparison (schemas, user types and XML
// schema collections, rules and defaults, tables with their columns, views,
// procedures and functions, triggers, indexes, primary, unique, foreign,
// check and default constraints, roles and users, permissions, and the
// dependencies between objects), then re-reads the stored source texts and
// key lists with the MS SQL script parser.
//
// Two catalogue families are read, chosen by the side's server version
// option (MSSQLServerOptions.SQLServerVersion, which the comparer or the
// user sets; the extractor never does): st_MSSQL2000 reads sysobjects and
// its companions, st_MSSQL2005 the sys.* catalogue views. In the 2005 family
// a compatibility level of 90 or more lets the main queries bring each
// object's description; below it each description costs one query.
// Permissions, roles, users and dependencies come from the 2000 family in
// both cases. Names are kept as the catalogue gives them.
//
//     TDBCConnectionADO connection;        // an ADO connection to SQL Server
//     connection.SetDatabaseType(dbMSSQL);
//     TMSSQLDBExtract extract;
//     extract.SetConnection(&connection);
//     extract.SetDBStructure(&side);
//     side.GetMetadata()->MSSQLServerOptions.SQLServerVersion = st_MSSQL2005;
//     bool ok = extract.ExtractDatabase();

#include "dbcCatalogueExtract.h"

#include <QtCore/QStringList>

class TDBCCustomConnection;
class TDBCQuery;
class TDbObj;
class TFldData;
class TObjs;

class TMSSQLDBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TMSSQLDBExtract(QObject *Owner = nullptr);
    ~TMSSQLDBExtract() override;

    // True when the extraction ran to its end (also after a stop request);
    // the connection is closed afterwards, whatever happened.
    bool ExtractDatabase() override;
    // The side's server version (2000 when there is no side) and the
    // compatibility level ExtractHeader read (0 when there is no side).
    int GetSQLServerVersion() const;
    int GetCmptLevel() const;
    // The major number of the server's product version ExtractHeader read
    // (9 for 2005, 10 for 2008); 0 before the header or when it is unknown.
    int ProductMajorVersion() const { return m_productMajor; }

    void ExtractDB();
    void ExtractHeader();
    void ExtractSch();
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
    void ExtractCdf();
    void ExtractRol();
    void ExtractGnt();
    // The defaults bound to columns (sp_bindefault), each as its column's
    // default with its value, as the script reader reads a binding.
    void ExtractBoundDefaults();
    // The rules bound to columns (sp_bindrule), each on its column.
    void ExtractBoundRules();
    TFldData *BoundColumn(TDBCQuery *Q) const;
    void ExtractDependencies();
    void ParsingBodies();

    // A column's data type from a catalogue type name and its sizes: a
    // system type by its name, any other a domain of the side; national
    // types' byte lengths halved, -1 (MAX) kept.
    void ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale, int Nullable);
    // The source of an object (a computed column's expression) from
    // syscomments, into its source text (the column's body).
    void ObjHelpText(TDbObj *Obj);
    // One extended property of an object ('MS_Description', or whether the
    // server's own tools made it), by the six level texts (empty: null).
    QString ExtractDescription(const QString &Level0Type, const QString &Level0Name, const QString &Level1Type,
                               const QString &Level1Name, const QString &Level2Type = QString(),
                               const QString &Level2Name = QString());
    bool HasMsTools(const QString &Level0Type, const QString &Level0Name, const QString &Level1Type,
                    const QString &Level1Name, const QString &Level2Type = QString(),
                    const QString &Level2Name = QString());
    // The extracted object with that server id: rules, defaults, domains,
    // tables, indexes, views, procedures, triggers, constraints in turn;
    // none for 0 or when no object has it.
    TDbObj *ObjByID(int Id) const;

private:
    bool Is2005() const;
    QString ExtendedProperty(const QString &Property, const QStringList &Levels);
    // The key text of an sp_helpindex call's row for Index.
    QString HelpIndexKeys(TDBCQuery *Query, const QString &Argument, const QString &Index);
    void ExtractKeys(bool Primary);

    int m_productMajor = 0;
};
