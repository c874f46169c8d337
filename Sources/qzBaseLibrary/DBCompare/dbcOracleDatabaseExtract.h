#pragma once
// The Oracle catalogue extractor: reads the connected user's schema from
// the user_ views into one side of a comparison (object types, sequences,
// tables, views, procedures, packages, triggers, indexes, primary, unique
// and foreign keys). Most objects keep the DDL dbms_metadata gives for them;
// at the end the Oracle script parser re-reads every stored text into its
// object (columns and the constraints written inside a table's DDL,
// attributes, bodies) and links the dependencies. Check and NOT NULL
// constraints reach the side only through the table DDL, and so do lengths
// in characters (VARCHAR2(60 CHAR)) and virtual columns. The keys of a
// function-based index (a DESC key among them) are read from
// user_ind_expressions.
//
// In dictionary mode the SYS base tables are read instead of the views,
// limited to the schema named by the connection's database name (when it
// differs from the host name), else to every owner but SYS and SYSTEM;
// object types and procedures are not read in that mode. There a column's
// length semantics, default and virtual expression come from col$, and an
// index key on a hidden virtual column is that column's expression.
//
//     TOracleDBExtract extract;
//     extract.SetConnection(&connection);   // an ADO connection to Oracle
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase();

#include "dbcCatalogueExtract.h"

#include <QtCore/QStringList>

#include <vector>

class TDBCCustomConnection;
class TDBCQuery;
class TFldData;
class TObjs;

class TOracleDBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TOracleDBExtract(QObject *Owner = nullptr);
    ~TOracleDBExtract() override;

    // Read the SYS base tables instead of the user_ views; off unless set.
    bool DictionaryMode = false;
    // The schema the dictionary mode reads; set by ExtractHeader.
    QString SchemaName;

    // True when the extraction ran to its end (also after a stop request);
    // the connection is closed afterwards.
    bool ExtractDatabase() override;

    void ExtractDB();
    void ExtractHeader();
    void ExtractTyp();
    void ExtractSeq();
    void ExtractTbl();
    void ExtractViw();
    void ExtractPrc();
    void ExtractPkg();
    void ExtractTrg();
    void ExtractIdx();
    // The DEFERRABLE and DEFERRED columns of the key query's row.
    void ReadDeferral(class TCtrData *Ctr);
    void Extract_PK();
    void ExtractUnq();
    void Extract_FK();
    void ExtractSysTyp();
    void ExtractSysSeq();
    void ExtractSysTbl();
    void ExtractSysPrc();
    void ExtractSysTrg();
    void ExtractSysIdx();
    void ExtractSys_PK();
    void ExtractSysUnq();
    void ExtractSys_FK();
    // Not part of the extraction: CHECK constraints from the catalogue (the
    // table DDL brings them), and the dependencies (none to read).
    void ExtractChk();
    void ExtractDependencies() {}
    void ParseBodies();

    // Types Fld by the exact Oracle type name; a name the side holds as a
    // type makes it of that type; an unknown name leaves the type as it
    // was. Lengths for character and RAW types, precision and scale for
    // NUMBER, nullability for all.
    void ColumnType(TFldData *Fld, const QString &TypeName, int Nullable, int Scale, int Precision, int Length);

    // Identity columns (Oracle 12c and later) as the catalogue lists them
    // (user_ or, in dictionary mode, all_tab_identity_cols with the
    // columns' DEFAULT_ON_NULL): read with the tables, put on their columns
    // once ParseBodies has read them. Nothing before 12c.
    void ExtractIdentityColumns();
    void ApplyIdentityColumns();

private:
    struct IdentityColumn
    {
        QString Owner;
        QString Table;
        QString Column;
        QString Generation;
        QString Options;
        bool OnNull = false;
    };
    std::vector<IdentityColumn> m_identityColumns;
    // The keys of one type (P or U) from the user_ views.
    void ExtractKeys(const char *Title, const char *Type, int KeyType);
    // The keys of one type (2, 3 or 4) from the SYS tables.
    void ExtractSysKeys(const char *Title, int ConType, int KeyType);
    // The owner condition of the dictionary queries on the owner alias.
    QString OwnerCondition(const QString &Alias) const;
};
