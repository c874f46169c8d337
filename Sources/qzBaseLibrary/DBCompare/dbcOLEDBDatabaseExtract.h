#pragma once
// The catalogue reader of any database an ADO connection reaches: tables
// with their columns, views, primary keys, indexes, foreign keys and
// checks, read from the connection's schema rowsets (the OLE DB rowsets,
// served here from the ODBC catalogue functions). The ADOX catalogue path
// is Windows COM and has no stand-in: with it switched on (as after
// construction) the run reports that and reads nothing.
//
//     TADOConnection ado;              // "Provider=MSDASQL;Driver=...;"
//     TDBCConnectionADO connection;
//     connection.SetConnection(&ado);
//     TOLEDBExtract extract;
//     extract.ADOXPath = false;
//     extract.SetConnection(&connection);
//     extract.SetDBStructure(&side);
//     extract.ExtractDatabase();

#include "dbcComp_Tbl.h"
#include "dbcCustomExtract.h"

#include "ADOConnection.h"

#include <QtCore/QPointer>

#include <memory>

class TADODataSet;
class TDBCCustomConnection;
class TDBCQuery;
class TObjs;

class TOLEDBExtract : public TCustomExtract
{
    Q_OBJECT
public:
    explicit TOLEDBExtract(QObject *Owner = nullptr);
    ~TOLEDBExtract() override;

    virtual const char *ClassName() const { return "TOLEDBExtract"; }

    // Cleared when that connection is destroyed.
    TDBCCustomConnection *DBCConnection() const { return m_connection; }
    void SetConnection(TDBCCustomConnection *Value) { m_connection = Value; }
    // Also tables of type "SYSTEM TABLE".
    bool AllowSystemTables = false;
    // The ADOX catalogue path (on after construction); off, the schema
    // rowsets are read.
    bool ADOXPath = true;
    // 0 here, 10 for the Access reader; the extraction does not consult it.
    quint8 SourceKind = 0;

    // False after a configuration error or an exception (reported); true
    // otherwise, also when no ADO connection was found (reported).
    bool ExtractDatabase() override;
    void AddToLog(const QString &Text);

    // The ADOX path: reports that it is not available here.
    void ExtractADOX_DB();
    // The schema-rowset path and its steps.
    void ExtractDB();
    void ExtractHeader();
    void ExtractTbl();
    void ExtractViw();
    void ExtractCtr();
    void ExtractIdx();
    void Extract_Fk();
    void ExtractChk();
    // One column of the current row of a columns rowset.
    void ExtractFld(TADODataSet &DataSet, TFldData *Fld);

    // The model's type of an ADO type code on the schema-rowset path
    // (MaxLength decides between NVARCHAR and NTEXT); iftUnknown for a code
    // that is not mapped.
    static TDBFieldType RowsetFieldType(int AdoType, int MaxLength);
    // The same on the ADOX path.
    static TDBFieldType ADOXFieldType(int AdoType);

protected:
    // The schema rowset of Kind from the run's ADO connection; raises when
    // the provider does not offer it.
    virtual void OpenSchema(TSchemaInfo Kind, TADODataSet &DataSet);
    TObjs *Side() const;

private:
    bool IsTable(const QString &Name) const;

    QPointer<TDBCCustomConnection> m_connection;
    QPointer<TADOConnection> m_adoConnection;
    std::unique_ptr<TDBCQuery> m_query;
};
