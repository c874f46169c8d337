#pragma once
// Tables and columns of the schema comparison model. A column (TFldData) is
// also the type holder of the whole model: procedure parameters, view
// columns and index segments are columns too. Each column writes its type
// in the text of its side's dialect; the table and column comparison and
// the table and column steps of the upgrade script are here too.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

#include <utility>
#include <vector>

#include <QtCore/QObject>

namespace dbcComp_Tbl {
Q_NAMESPACE

// Column types of every dialect; ordinals are contracts.
enum TDBFieldType {
    iftUnknown, iftInteger, iftBigInt, iftFloat, iftDoublePrecision, iftFloat4, iftFloat8,
    iftTinyInt, iftReal, iftDouble, iftNumber, iftLong, iftLongRaw, iftVarchar, iftChar,
    iftLongVarchar, iftVarChar2, iftDate, iftTime, iftTimeStamp, iftTimeTZ, iftTimeStampTZ,
    iftSmallDateTime, iftGraphic, iftVarGraphic, iftGeometry, iftPoint, iftCurve, iftLineString,
    iftSurface, iftPolygon, iftGeometryCollection, iftMultiPoint, iftMultiCurve,
    iftMultiLineString, iftMultiSurface, iftMultiPolygon, iftBlob, iftClob, iftDbClob, iftBinary,
    iftLongBinary, iftNumeric, iftDecimal, iftText, iftNChar, iftNVarChar, iftNVarChar2,
    iftNText, iftNClob, iftSmallInt, iftQuad, iftCstring, iftNationalChar, iftRaw, iftRowID,
    iftURowID, iftMediumInt, iftYear, iftDateTime, iftTinyBlob, iftMediumBlob, iftLongBlob,
    iftTinyText, iftMediumText, iftLongText, iftEnum, iftSet, iftBit, iftVarBit, iftMoney,
    iftSmallMoney, iftGuid, iftVarBinary, iftImage, iftBFile, iftUniqueIdent, iftSysName,
    iftSqlVariant, iftCursor, iftCursorVarying, iftTable, iftXml, iftIntervalYearToMonth,
    iftIntervalDayToSecond, iftSerial, iftBigSerial, iftByteA, iftInterval, iftInt2, iftInt4,
    iftInt8, iftOID, iftBoolean, iftDomain,
    // MS SQL Server 2008: time stamps with fractions of a second of their own
    // (the fraction digits are the column's precision, as TIME's).
    iftDateTime2, iftDateTimeOffset,
    // ASE: Unicode characters (their length counts characters).
    iftUniChar, iftUniVarChar, iftUniText
};
Q_ENUM_NS(TDBFieldType)

} // namespace dbcComp_Tbl

using dbcComp_Tbl::TDBFieldType;
using enum dbcComp_Tbl::TDBFieldType;

// The SQL name of a type ("VARCHAR", "DOUBLE PRECISION"); empty for
// iftDomain.
QString FieldTypeName(TDBFieldType Type);
// The first type whose name equals Name upper-cased; iftUnknown for none.
TDBFieldType FieldTypeByName(const QString &Name);

class TFldData;

// The columns of a table or view, or the parameters of a procedure, in
// order; the list owns them. Look-ups ignore case on an MS SQL side.
class TFldList
{
public:
    int Count() const { return int(m_fields.size()); }
    TFldData *At(int Index) const { return m_fields.at(size_t(Index)).get(); }
    // Appends the column and answers it.
    TFldData *Add(std::unique_ptr<TFldData> Field);
    // Appends a new column named Name that belongs to Owner.
    TFldData *AddNew(TDbObj *Owner, const QString &Name);
    // The column named Name; none when absent.
    TFldData *Find(const QString &Name) const;
    int IndexOf(const QString &Name) const;
    // Frees the column at Index.
    void RemoveAt(int Index) { m_fields.erase(m_fields.begin() + Index); }
    void Clear() { m_fields.clear(); }
    bool CaseSensitive = true;

    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

private:
    std::vector<std::unique_ptr<TFldData>> m_fields;
};

class TFldData : public TDbObj
{
public:
    explicit TFldData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TFldData"; }

    QString DefaultValue;
    TDBFieldType FieldType = iftUnknown;
    // For a NUMERIC or DECIMAL read from Firebird: the type that holds the
    // value; iftUnknown otherwise. Assign does not copy it.
    TDBFieldType StorageType = iftUnknown;
    // Byte length as the server stores it.
    int StorageLength = 0;
    // Character or byte length; -1 means MAX.
    int Length = 0;
    // The server's own type code (RDB$FIELD_TYPE on Firebird).
    int NativeType = 0;
    // Precision of numbers; fraction digits of times.
    int Precision = 0;
    int Scale = 0;
    bool Nullable = true;
    int Position = 0;
    // The counterpart's position, set by CompareTables; -1 before.
    int RefPosition = -1;
    // The position number the server stores.
    int StoredPosition = 0;
    // Set by CompareTables: the counterpart exists; the column equals it.
    bool ExistsInTarget = false;
    bool IsEqual = false;
    QString Domain;
    // The schema of an MS SQL user type.
    QString DomainSchema;
    bool TypeOf = false;
    // The owning table's (view's, procedure's) name and object.
    QString TableName;
    TDbObj *Owner = nullptr;
    // Empty when equal to the database's default (GetCharsetCollation).
    QString CharSet;
    int CharSetId = 0;
    // Empty when equal to the character set.
    QString Collation;
    int CollationId = 0;
    // The check expression without the word CHECK.
    QString Check;
    int SubType = 0;
    int SegmentSize = 0;
    TParamInOutType ParamMode = ioUnknown;
    // Dimensions of an array column: lower and upper bound each.
    std::vector<std::pair<int, int>> ArrayBounds;
    // Passing of external-function arguments.
    bool ByValue = false;
    bool ByDescriptor = false;
    // For an external function's result: the number of the argument
    // returned; 0 otherwise.
    int ParamRef = 0;
    // Index columns: 1 ascending, 2 descending, 0 not given.
    int SortOrder = 0;
    // PostgreSQL index columns: the operator class other than the type's
    // default one, and where nulls go when that is not where the order
    // puts them (1 NULLS FIRST of an ascending column, 2 NULLS LAST of a
    // descending one; 0 otherwise). The column's collation is Collation.
    QString OpClass;
    int NullsOrder = 0;
    // MySQL attributes; MariaDB's INVISIBLE.
    bool Invisible = false;
    bool Unsigned = false;
    bool Zerofill = false;
    bool Binary = false;
    bool AutoIncrement = false;
    QString KeyName;
    // Values of MySQL ENUM and SET.
    QStringList EnumValues;
    // Identity columns (MS SQL, SQL Anywhere, ASE, DB2).
    bool Identity = false;
    qint64 IdentitySeed = 0;
    qint64 IdentityIncrement = 0;
    // MS SQL: IDENTITY ... NOT FOR REPLICATION.
    bool NotForReplication = false;
    // MS SQL.
    bool RowGuidCol = false;
    bool Persisted = false;
    QString XmlSchemaCollection;
    // MS SQL, ASE: the rule bound to the column (sp_bindrule).
    QString BoundRule;
    // MS SQL, ASE scripts: the default object bound to the column
    // (sp_bindefault); its value is the column's default (a default
    // constraint marked BoundDefault).
    QString BoundDefault;
    // MS SQL: the columns of a function's table result.
    std::shared_ptr<class TTblData> ResultTable;
    // Oracle.
    bool IsRef = false;
    bool WithTimeZone = false;
    bool WithLocalTimeZone = false;
    // DB2: -1 unset, 0 no, 1 yes; generated kind 'A' (always), 'D' (by
    // default) or none, with its expression.
    int Logged = -1;
    int Compact = -1;
    bool ForBitData = false;
    QChar GeneratedKind;
    QString GeneratedExpr;
    // DB2: the identity column's own sequence (START WITH, INCREMENT BY,
    // CACHE and the catalogue's limits); none for other columns.
    std::shared_ptr<class TGnrData> IdentityGenerator;
    // Oracle identity columns: GeneratedKind 'A' (ALWAYS) or 'D' (BY
    // DEFAULT), BY DEFAULT ON NULL, and the options in IdentityGenerator.
    bool IdentityOnNull = false;
    // Oracle: the length counts characters (VARCHAR2(60 CHAR)), not bytes.
    // A virtual column has GeneratedKind 'V' and its expression in
    // GeneratedExpr.
    bool CharLengthSemantics = false;
    // ASE: the Java class of a Java column.
    QString JavaClass;

    // True when the column is computed (it has an expression).
    bool Computed() const { return !Body.isEmpty(); }
    // The default; a value in double quotes comes back in single quotes.
    QString GetDefValue() const;
    // Copies the column's definition and compare marks (not the object
    // code, not the storage type).
    void Assign(const TFldData &Other);
    // Copies only the type.
    void AssignDataType(const TFldData &Other);
    bool ArrayBoundsDiff(const TFldData &Other) const;
    // The type of a Firebird RDB$FIELD_TYPE code (35 is DATE in SQL dialect
    // 1). An unknown code is reported as an extraction error naming the
    // column and answers iftUnknown.
    TDBFieldType FldTypeFromIbType(int Code);
    // Stores the character set and collation of a character column or text
    // blob, leaving out what equals the database's default; clears them
    // for every other type and for computed columns.
    void GetCharsetCollation(int CharSetNo, const QString &CharSetName, const QString &CollationName,
                             int CollationNo);
    // The dialect-neutral type text, used to compare columns.
    QString FieldTypeDef() const;
    // The full type text of the side's dialect.
    QString TypeDef() const;
    QString IBTypeDef() const;
    QString MySQLTypeDef() const;
    QString PGSQLTypeDef() const;
    // PostgreSQL: an identity or stored generated column, which has no
    // default of its own, and its clause (" generated ... as ...").
    bool IsPGGenerated() const;
    QString PGSQLGeneratedDef() const;
    QString ASATypeDef() const;
    QString ASETypeDef() const;
    QString MSSQLTypeDef() const;
    QString OracleTypeDef() const;
    // Oracle: the data type alone (no default, no NOT NULL), as MODIFY
    // writes it; empty for a virtual column written without a type.
    QString OracleDataType() const;
    // Oracle: a virtual column (GENERATED ALWAYS AS (expr) VIRTUAL); its
    // expression, with its parentheses, is GeneratedExpr.
    bool IsOracleVirtual() const { return GeneratedKind == u'V' && !GeneratedExpr.isEmpty(); }
    // Oracle: " GENERATED ... AS IDENTITY (options)" of an identity column;
    // empty for any other column. WithStart false leaves START WITH out
    // (where the sequence starts is no difference).
    QString OracleIdentityDef(bool WithStart = true) const;
    QString DB2TypeDef() const;
    // The owner is a procedure (or function) parameter list.
    bool IsParam() const;

    QString GetCaption() const override { return ObjName; }
    QString Def() const override;
    QString CreateDef() const override;
    QString DropDef() const override;
    QString OwnerObjName() const override { return TableName; }
    TDbObj *OwnerObj() const override { return Owner; }
    // Creates the domain the column is of, and the external functions a
    // computed column uses, first.
    void DoBeforeCreate() override;
    // Empties the procedures and drops the computed columns, indexes,
    // constraints and views that use the column first.
    void DoBeforeDrop() override;
    // The owning table's columns are to be put in order again.
    void DoAfterDrop() override;
    // ASE: a NOT NULL column added without a default loses the default it
    // was added with for the table's rows.
    void DoAfterCreate() override;
    // ASE: the value a NOT NULL column without a default is added with; empty
    // for any other column.
    QString ASEFillValue() const;

private:
    // CreateDef added the column with ASEFillValue.
    mutable bool m_filled = false;
    // The default of the column's domain on its side; empty without one.
    QString DomainDefault() const;
};

// The columns of a table or view; none for any other object.
const TFldList *ColumnsOf(const TDbObj *Obj);

class TTblData : public TDbObj
{
public:
    explicit TTblData(TCustomObjs *Objs);
    ~TTblData() override;
    const char *ClassName() const override { return "TTblData"; }
    TObjKindList KindList() const override { return okTables; }

    TFldList Fields;
    // While set, table creation leaves computed columns out.
    bool SkipComputedDef = false;
    // The column positions are to be written (GenScriptTblFldPosition).
    bool UpdFldPos = false;
    // Set by CompareTables: the counterpart exists; the table and all its
    // columns equal it.
    bool ExistsInTarget = false;
    bool IsEqual = false;
    bool GlobalTemporary = false;
    TTblOnCommit OnCommit = tocUnknown;
    QString ExternalFile;
    // PostgreSQL.
    bool WithOids = false;
    // PostgreSQL: the partitioning of a partitioned table ("RANGE (d)"), and
    // the table a partition belongs to with its bound ("FOR VALUES FROM
    // (...) TO (...)", "DEFAULT"); a partition's columns are its
    // partitioned table's and are not read.
    QString PartitionBy;
    QString PartitionOf;
    QString PartitionBound;
    // MySQL: PartitionBy is the method and its expression ("RANGE (`y`)"),
    // with the number of partitions (PARTITIONS n) or each partition as
    // written ("PARTITION `p0` VALUES LESS THAN (2020)").
    int PartitionCount = 0;
    QStringList PartitionList;
    // MySQL: "PARTITION BY ..." of the table; empty when not partitioned.
    QString MySQLPartitionDef() const;
    bool IsPartition() const { return !PartitionOf.isEmpty(); }
    // "parent PARTITION bound" of a partition, its parent written with the
    // partition's schema.
    QString PartitionParentName() const;
    // "AS query" of a table made from a query.
    QString AsQuery;
    // Oracle storage.
    TTableSpace TableSpace;
    QString OfType;
    QString NestedTable;
    QString TableSpaceName;
    // ASE: the locking scheme ("allpages", "datapages", "datarows"); empty
    // when a script leaves it to the server's default.
    QString LockScheme;
    // DB2 ALTER TABLE ... VOLATILE CARDINALITY.
    bool Volatile = false;
    bool Compress = false;
    bool NoLogging = false;
    QString Storage;
    QString Cluster;
    QString Lob;
    QString StoreAs;
    QString MoreStorage;
    QString PartitionColumns;
    QString Partitions;
    // MySQL table options (owned).
    TMySQLTableOptions *MySQLOptions() const { return m_mySQLOptions.get(); }

    // Appends a column owned by this table.
    TFldData *AddField(const QString &Name);
    bool HasComputedColumns() const;
    bool HasIdentity() const;
    void SetSkipComputedDef(bool Value) { SkipComputedDef = Value; }
    // Sets the mark; the counterpart's is set whatever the value.
    void SetUpdFldPos(bool Value);
    // Creates every computed column not yet created.
    void CreateComputedFields();
    // Marks the target's views on this table to be dropped and created
    // again by the view alteration step.
    void SetViewsReCreateFlag();

    // "TABLE name (columns)" and the table's clauses.
    QString TypeDef() const;
    QString MySQLOptionsDef() const;
    QString MySQLCreateDef() const;
    QString Def() const override { return CreateDef(); }
    QString CreateDef() const override;
    QString DropDef() const override;
    // Creates the table (or, once it exists, its computed columns that
    // became possible).
    void CreateDependDef() override;
    // Marks the columns created with the table and creates what computed
    // columns need.
    void DoBeforeCreate() override;
    // Drops the table's triggers and indexes and what uses it first.
    void DoBeforeDrop() override;

private:
    std::unique_ptr<TMySQLTableOptions> m_mySQLOptions;
};

class TCustomDBComparer;

// The table and column comparison and script steps; each takes the
// comparer, whose sides are paired.
namespace dbcTables {
// Marks equal tables and columns and exchanges the positions of paired
// columns.
void CompareTables(TCustomDBComparer *Comparer);
void GenScriptTablCreate(TCustomDBComparer *Comparer);
void GenScriptTblFldCreate(TCustomDBComparer *Comparer);
// Table-level changes. Changing a table between global temporary and plain
// re-creates it, which is allowed only when the target is the temporary
// one; otherwise the table is reported as an error and left alone.
void GenScriptTablAlter(TCustomDBComparer *Comparer);
void GenScriptTablDrop(TCustomDBComparer *Comparer);
void GenScriptTblFldPosition(TCustomDBComparer *Comparer);
} // namespace dbcTables
