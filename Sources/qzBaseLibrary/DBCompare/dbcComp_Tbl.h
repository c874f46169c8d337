#pragma once
// Tables and columns of the schema comparison model. A column (TFldData) is
// also the type holder of the whole model: procedure parameters, view
// columns and index segments are columns too. The Firebird type text is
// written here; the other dialects' type texts join with their back ends.

#include "dbcDbObj.h"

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
    iftInt8, iftOID, iftBoolean, iftDomain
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
    int Length = 0;
    int Precision = 0;
    int Scale = 0;
    bool Nullable = true;
    int Position = 0;
    QString Domain;
    bool TypeOf = false;
    // The owning table's (view's, procedure's) name and object.
    QString TableName;
    TDbObj *Owner = nullptr;
    QString CharSet;
    QString Collation;
    // The check expression without the word CHECK.
    QString Check;
    int SubType = 0;
    int SegmentSize = 0;
    TParamInOutType ParamMode = ioUnknown;

    // True when the column is computed (it has an expression).
    bool Computed() const { return !Body.isEmpty(); }
    // The default; a value in double quotes comes back in single quotes.
    QString GetDefValue() const;
    // The dialect-neutral type text, used to compare columns.
    QString FieldTypeDef() const;
    // The full type text of the side's dialect (the Firebird text for every
    // dialect until the others' join).
    QString TypeDef() const;

    QString GetCaption() const override { return ObjName; }
    QString Def() const override;
    QString CreateDef() const override;
    QString DropDef() const override;
    QString OwnerObjName() const override { return TableName; }
    TDbObj *OwnerObj() const override { return Owner; }
};

// The columns of a table or view; none for any other object.
const TFldList *ColumnsOf(const TDbObj *Obj);

class TTblData : public TDbObj
{
public:
    explicit TTblData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TTblData"; }
    TObjKindList KindList() const override { return okTables; }

    TFldList Fields;
    // While set, table creation leaves computed columns out.
    bool SkipComputedDef = false;
    bool GlobalTemporary = false;
    TTblOnCommit OnCommit = tocUnknown;
    QString ExternalFile;

    // Appends a column owned by this table.
    TFldData *AddField(const QString &Name);
    bool HasComputedColumns() const;
    void SetSkipComputedDef(bool Value) { SkipComputedDef = Value; }

    // "TABLE name (columns)" and the table's clauses.
    QString TypeDef() const;
    QString Def() const override { return CreateDef(); }
    QString CreateDef() const override;
    QString DropDef() const override;
};
