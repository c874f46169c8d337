#include "dbcComp_Tbl.h"

#include "dbcComp_Prc.h"
#include "dbcComp_Viw.h"
#include "dbcCustomObjs.h"

#include <QtCore/QMetaEnum>

QString FieldTypeName(TDBFieldType Type)
{
    switch (Type) {
    case iftDomain: return QString();
    case iftUnknown: return QStringLiteral("? DataType");
    case iftDoublePrecision: return QStringLiteral("DOUBLE PRECISION");
    case iftLongRaw: return QStringLiteral("LONG RAW");
    case iftLongVarchar: return QStringLiteral("LONG VARCHAR");
    case iftTimeTZ: return QStringLiteral("TIME");
    case iftTimeStampTZ: return QStringLiteral("TIMESTAMP");
    case iftLongBinary: return QStringLiteral("LONG BINARY");
    case iftNationalChar: return QStringLiteral("NATIONAL CHAR");
    case iftUniqueIdent: return QStringLiteral("UNIQUEIDENTIFIER");
    case iftSqlVariant: return QStringLiteral("SQL_VARIANT");
    case iftCursorVarying: return QStringLiteral("CURSOR VARYING");
    case iftIntervalYearToMonth: return QStringLiteral("INTERVAL YEAR TO MONTH");
    case iftIntervalDayToSecond: return QStringLiteral("INTERVAL DAY TO SECOND");
    default: break;
    }
    // The other names are the member names without "ift": upper-cased,
    // except the spatial types, which keep their mixed case.
    const QString name = QString::fromLatin1(QMetaEnum::fromType<TDBFieldType>().valueToKey(Type)).mid(3);
    if (Type >= iftGeometry && Type <= iftMultiPolygon)
        return name;
    return name.toUpper();
}

TDBFieldType FieldTypeByName(const QString &Name)
{
    const QString upper = Name.toUpper();
    for (int t = iftUnknown; t < iftDomain; ++t)
        if (FieldTypeName(TDBFieldType(t)) == upper)
            return TDBFieldType(t);
    return iftUnknown;
}

// --- TFldList -------------------------------------------------------------

TFldData *TFldList::Add(std::unique_ptr<TFldData> Field)
{
    m_fields.push_back(std::move(Field));
    return m_fields.back().get();
}

TFldData *TFldList::AddNew(TDbObj *Owner, const QString &Name)
{
    auto field = std::make_unique<TFldData>(Owner->Objs);
    field->SetObjName(Name);
    field->TableName = Owner->ObjName;
    field->Owner = Owner;
    field->Position = Count();
    return Add(std::move(field));
}

int TFldList::IndexOf(const QString &Name) const
{
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->ObjName.compare(Name, cs) == 0)
            return int(i);
    return -1;
}

TFldData *TFldList::Find(const QString &Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : At(i);
}

// --- TFldData -------------------------------------------------------------

TFldData::TFldData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocField;
}

QString TFldData::GetDefValue() const
{
    if (DefaultValue.size() >= 2 && DefaultValue.startsWith(u'"') && DefaultValue.endsWith(u'"')) {
        QString inner = DefaultValue.mid(1, DefaultValue.size() - 2);
        inner.replace(u'\'', QStringLiteral("''"));
        return u'\'' + inner + u'\'';
    }
    return DefaultValue;
}

QString TFldData::FieldTypeDef() const
{
    const TDatabaseType db = GetDatabaseType();
    if (FieldType == iftDomain)
        return (TypeOf ? QStringLiteral("TYPE OF ") : QString()) + QuoteIdent(Domain);
    if (Computed())
        return (db == dbMSSQL ? QStringLiteral("AS ") : QStringLiteral("COMPUTED BY ")) + Body;
    const bool firebird = db == dbInterBase || db == dbAbstract;
    const bool dialect3 = !Objs || Objs->IBServerOptions.SQLDialect() == 3;
    if (firebird && !dialect3 && (FieldType == iftTime || FieldType == iftTimeStamp))
        return QStringLiteral("DATE");
    QString text = FieldTypeName(FieldType);
    switch (FieldType) {
    case iftChar:
    case iftNChar:
        if (Length > 1)
            text += u'(' + QString::number(Length) + u')';
        break;
    case iftVarchar:
    case iftNVarChar:
    case iftCstring:
        if (Length > 0)
            text += u'(' + QString::number(Length) + u')';
        break;
    case iftBlob:
        if (SubType != 0)
            text += QStringLiteral(" SUB_TYPE ") + QString::number(SubType);
        if (SegmentSize != 0 && SegmentSize != 80)
            text += QStringLiteral(" SEGMENT SIZE ") + QString::number(SegmentSize);
        break;
    case iftNumber:
    case iftNumeric:
    case iftDecimal:
        if (Precision > 0)
            text += u'(' + QString::number(Precision) + (Scale != 0 ? u',' + QString::number(Scale) : QString()) +
                    u')';
        break;
    default: break;
    }
    return text;
}

QString TFldData::TypeDef() const
{
    QString text = FieldTypeDef();
    const bool charsets = Objs && Objs->IBServerOptions.IBCompareOptions()->FldCharsetCompare;
    if (charsets && !CharSet.isEmpty() && Domain.isEmpty() && !Computed() &&
        (CharSet.compare(Objs->IBServerOptions.DBCharSet(), Qt::CaseInsensitive) != 0 || !Collation.isEmpty()))
        text += QStringLiteral(" CHARACTER SET ") + CharSet;
    if (!DefaultValue.isEmpty())
        text += (dynamic_cast<const TPrcData *>(Owner) ? QStringLiteral(" = ") : QStringLiteral(" DEFAULT ")) +
                GetDefValue();
    if (!Nullable)
        text += QStringLiteral(" NOT NULL");
    if (!Check.isEmpty())
        text += QStringLiteral(" CHECK") + Check;
    if (charsets && !Collation.isEmpty() && Domain.isEmpty())
        text += QStringLiteral(" COLLATE ") + Collation;
    return text;
}

QString TFldData::Def() const
{
    return GetObjFullName() + u' ' + TypeDef();
}

QString TFldData::CreateDef() const
{
    return QStringLiteral("ALTER TABLE ") + QuoteIdent(TableName) + QStringLiteral(" ADD ") + Def();
}

QString TFldData::DropDef() const
{
    return QStringLiteral("ALTER TABLE ") + QuoteIdent(TableName) + QStringLiteral(" DROP ") + QuoteIdent(ObjName);
}

const TFldList *ColumnsOf(const TDbObj *Obj)
{
    if (auto t = dynamic_cast<const TTblData *>(Obj))
        return &t->Fields;
    if (auto v = dynamic_cast<const TViwData *>(Obj))
        return &v->Flds;
    return nullptr;
}

// --- TTblData -------------------------------------------------------------

TTblData::TTblData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocTable;
    Fields.CaseSensitive = !(Objs && Objs->DatabaseType == dbMSSQL);
}

TFldData *TTblData::AddField(const QString &Name)
{
    return Fields.AddNew(this, Name);
}

bool TTblData::HasComputedColumns() const
{
    for (const auto &f : Fields)
        if (f->Computed())
            return true;
    return false;
}

QString TTblData::TypeDef() const
{
    QString text = (GlobalTemporary ? QStringLiteral("GLOBAL TEMPORARY ") : QString()) + QStringLiteral("TABLE ") +
                   GetObjFullName();
    if (GetDatabaseType() == dbInterBase && !ExternalFile.isEmpty())
        text += CRLF + QStringLiteral("EXTERNAL FILE ") + ScriptQuotedStr(ExternalFile, dbInterBase) + CRLF;
    if (Fields.Count() > 0) {
        QString cols;
        for (const auto &f : Fields)
            if (!(SkipComputedDef && f->Computed()))
                cols += f->Def() + u',' + CRLF;
        cols.chop(3);
        text += u'(' + cols + u')';
    }
    if (OnCommit == tocDelete && GetDatabaseType() != dbSybaseASA)
        text += CRLF + QStringLiteral(" ON COMMIT DELETE ROWS");
    else if (OnCommit == tocPreserve)
        text += CRLF + QStringLiteral(" ON COMMIT PRESERVE ROWS");
    return text;
}

QString TTblData::CreateDef() const
{
    return QStringLiteral("CREATE ") + TypeDef();
}

QString TTblData::DropDef() const
{
    return QStringLiteral("DROP TABLE ") + GetObjFullName();
}
