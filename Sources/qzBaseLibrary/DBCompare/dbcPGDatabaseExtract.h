#pragma once

#include <memory>
// The PostgreSQL catalogue extractor: reads a live PostgreSQL database from
// pg_catalog into one side of a comparison (schemas, conversions, domains,
// types, operators, operator classes, tables and views with their columns,
// functions with their parameters, triggers, indexes and keys and checks),
// then re-reads the trigger definitions with the PostgreSQL script parser,
// which also links the objects' dependencies.
//
// The catalogue differs between server versions: one probe at the start
// finds the catalogue tables and columns present (pg_authid or pg_shadow
// for owners, proargmodes; on PostgreSQL 12 and later the columns that
// replace relhasoids, reltriggers, adsrc, consrc, opcamid, amopclaid) and
// the queries are built for them.
//
//     TADOConnection ado;                  // "Provider=PostgreSQL;..."
//     TDBCConnectionADO connection;
//     connection.SetConnection(&ado);
//     connection.SetDatabaseType(dbPostgreSQL);
//     TPGDBExtract extract;
//     extract.SetConnection(&connection);
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase();

#include "dbcCatalogueExtract.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

class TDBCCustomConnection;
class TDBCQuery;
class TDbObj;
class TFldData;
class TGnrData;
class TFldList;
class TObjs;
class TPrcData;

class TPGDBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TPGDBExtract(QObject *Owner = nullptr);
    ~TPGDBExtract() override;

    // Object identifiers of the catalogue tables (pg_description files
    // comments under them); 0 for pg_authid when there is none.
    qint64 PgClassOid = 0;
    qint64 PgTypeOid = 0;
    qint64 PgProcOid = 0;
    qint64 PgConstraintOid = 0;
    qint64 PgNamespaceOid = 0;
    qint64 PgConversionOid = 0;
    qint64 PgOperatorOid = 0;
    qint64 PgOpclassOid = 0;
    qint64 PgAuthidOid = 0;
    // Owners come from pg_authid, else from pg_shadow.
    bool HasAuthid = false;
    bool HasShadow = false;
    bool HasArgModes = false;
    // Columns of older catalogues; PostgreSQL 12 and later have none of
    // them.
    bool HasRelHasOids = false;
    bool HasRelTriggers = false;
    bool HasAdSrc = false;
    bool HasConSrc = false;
    // Index columns carry their order (PostgreSQL 8.3 on).
    bool HasIndOption = false;
    // PostgreSQL 10 and later: identity columns and pg_sequence; 11: index
    // key columns apart from included ones; 12: generated columns.
    bool HasAttIdentity = false;
    bool HasAttGenerated = false;
    bool HasPgSequence = false;
    bool HasIndNKeyAtts = false;
    // PostgreSQL 9: the triggers the server makes for keys are marked.
    bool HasTgIsInternal = false;
    // PostgreSQL 11: procedures and aggregates apart from functions; the
    // catalogues of policies (9.5), event triggers (9.3), extensions (9.1).
    bool HasProKind = false;
    bool HasPolicies = false;
    bool HasEventTriggers = false;
    bool HasExtensions = false;
    // PostgreSQL 10: extended statistics and publications; 14: column
    // compression.
    bool HasStatisticExt = false;
    bool HasPublications = false;
    bool HasAttCompression = false;
    // PostgreSQL 10: partitions (relispartition); 11: the keys a partition
    // takes from its partitioned table (conparentid); 13: the triggers it
    // takes from it (tgparentid).
    bool HasRelIsPartition = false;
    bool HasConParentId = false;
    bool HasTgParentId = false;
    bool HasOpcAmId = false;
    bool HasAmOpClaId = false;
    bool HasAmOpReqCheck = false;
    bool HasAmProcSubtype = false;
    bool HasSortOperators = false;

    // True when the extraction ran to its end (also after a stop request);
    // the connection is closed afterwards.
    bool ExtractDatabase() override;

    void ExtractDB();
    void ExtractHeader();
    void ExtractSch();
    void ExtractCnv();
    void ExtractDmn();
    void ExtractTyp();
    void ExtractOpr();
    void ExtractOpc();
    void ExtractTbl();
    void ExtractViw();
    void ExtractPrc();
    // The sequences, but those of serial and identity columns.
    void ExtractGnr();
    void ExtractTrg();
    void ExtractIdx();
    void Extract_PK();
    void ExtractUnq();
    void Extract_FK();
    void ExtractChk();
    void ParseBodies();
    // Names the objects of the kinds not read: materialized views,
    // partitioned and foreign tables, rules, policies, event triggers,
    // extensions, aggregates and procedures.
    void ExtractNotRead();

    // The model type of a catalogue type name ("integer", "int4",
    // "character varying", "text[]"), with the sizes that go with it.
    static void ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale);
    // An integer or bigint column whose default is nextval(...) is a serial
    // or bigserial one without default.
    static void CheckSerial(TFldData *Fld);
    // The columns of relation RelationOid into List, owned by Owner.
    void ExtractFields(TDBCQuery *Query, qint64 RelationOid, TDbObj *Owner, TFldList &List);
    // A parameter of type TypeOid, owned by Func when given.
    TFldData *ExtractParam(TDBCQuery *Query, TPrcData *Func, qint64 TypeOid);
    // The sequence options the column query reads ("type start increment
    // min max cache cycle"); none for an empty text.
    std::shared_ptr<TGnrData> SequenceOptions(const QString &Text);
    // The blank-separated type OIDs, names and modes into List.
    void ExtractParams(TDBCQuery *Query, TPrcData *Func, QString ArgTypes, QString ArgNames, QString ArgModes,
                       TFldList &List);
    // The select-list columns Prefix1..Prefix16 that name the key columns
    // KeyExpr[..] of relation RelationExpr.
    static QString SQLKeyFlds(const QString &RelationExpr, const QString &KeyExpr, bool ZeroBased,
                              const QString &Prefix);
    // The names Prefix1.. up to the first empty one.
    static QStringList KeyFlds(TDBCQuery *Query, const QString &Prefix);

private:
    // Opens Sql on Query (the main query when none is given).
    void Open(const QString &Sql, TDBCQuery *Query = nullptr);
    QString OwnerColumn() const;
    QString OwnerJoin(const QString &OwnerExpr) const;
    QString OwnerName(TDBCQuery *Query) const;
    QString DescriptionJoin(const QString &ObjOid, qint64 ClassOid, bool SubIdZero) const;
    void ExtractConstraints(int Type, const char *Log);
    void ExtractViewDependencies();

    // pg_rewrite: the views' rules file their dependencies under it.
    qint64 m_rewriteOid = 0;
    // Parameter types read once per extraction, by type OID.
    struct TypeInfo
    {
        QString Name;
        int Length = 0;
        int Precision = 0;
        int Scale = 0;
    };
    QHash<qint64, TypeInfo> m_types;
};
