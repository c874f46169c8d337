/*
 * Carries result columns and parameter values between the Firebird classes and the data-access
 * types. Describe turns a column into a field definition, and Read takes a type and scale such as
 * that definition holds and fetches the current value as a QVariant in that form. In the other
 * direction BindByName looks up parameters and hands each match to Bind. Nulls come out as an
 * invalid QVariant when reading and go in as a cleared parameter when binding. No state is kept
 * between calls.
 */
#include "DAFirebird_p.h"

#include "IBCQuery.h"

namespace DAFirebird {

TDAFieldDef Describe(const TIBCField &field)
{
    TDAFieldDef def;
    def.Name = field.FieldName();
    def.OriginTable = field.RelationName();
    def.OriginColumn = field.OriginName();
    // An expression has no origin table, so it counts as not required even when the column is
    // reported as not nullable.
    def.Required = !field.Nullable() && !def.OriginTable.isEmpty();
    switch (field.DataType()) {
    case TIBCFieldType::SmallInt: def.DataType = TDADataType::SmallInt; break;
    case TIBCFieldType::Integer: def.DataType = TDADataType::Integer; break;
    case TIBCFieldType::BigInt: def.DataType = TDADataType::LargeInt; break;
    case TIBCFieldType::Numeric:
        def.DataType = TDADataType::Decimal;
        def.Scale = field.Scale();
        def.Size = 18;
        break;
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: def.DataType = TDADataType::Float; break;
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar:
        def.DataType = TDADataType::String;
        def.Size = field.Size();
        break;
    case TIBCFieldType::Date: def.DataType = TDADataType::Date; break;
    case TIBCFieldType::Time: def.DataType = TDADataType::Time; break;
    case TIBCFieldType::TimeStamp: def.DataType = TDADataType::DateTime; break;
    case TIBCFieldType::Boolean: def.DataType = TDADataType::Boolean; break;
    case TIBCFieldType::Memo: def.DataType = TDADataType::Memo; break;
    case TIBCFieldType::Blob: def.DataType = TDADataType::Blob; break;
    case TIBCFieldType::Unknown: def.DataType = TDADataType::String; break;
    }
    return def;
}

QVariant Read(const TIBCField &field, TDADataType type, int scale)
{
    if (field.IsNull())
        return QVariant();
    switch (type) {
    case TDADataType::String:
    case TDADataType::WideString:
    case TDADataType::Memo:
    case TDADataType::WideMemo:
        // The column's own type decides on trimming, since Describe maps both Char and VarChar to
        // String and trailing blanks in a VarChar are data.
        return field.DataType() == TIBCFieldType::Char ? field.AsTrimmedString() : field.AsString();
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::AutoInc: return field.AsInteger();
    case TDADataType::LargeInt:
    case TDADataType::LargeAutoInc: return qlonglong(field.AsLargeInt());
    case TDADataType::Float: return field.AsFloat();
    case TDADataType::Currency: return QVariant::fromValue(TIBCDecimal{field.AsCurrency(), 4});
    // Brought to the scale asked for, so with scale 2 a stored 1.5 comes back as 1.50.
    case TDADataType::Decimal: return QVariant::fromValue(field.AsDecimal().Rescaled(scale));
    case TDADataType::DateTime: return field.AsDateTime();
    case TDADataType::Date: return field.AsDate();
    case TDADataType::Time: return field.AsTime();
    case TDADataType::Boolean: return field.AsBoolean();
    case TDADataType::Blob: return field.AsBytes();
    case TDADataType::Unknown: break;
    }
    return field.Value();
}

void Bind(TIBCParam &param, const QVariant &value)
{
    // Tested first so that a null clears the parameter whatever type the QVariant carries.
    if (TDAValue::IsNull(value))
        param.Clear();
    else if (value.typeId() == qMetaTypeId<TIBCDecimal>())
        param.SetAsDecimal(value.value<TIBCDecimal>());
    else
        param.SetValue(value);
}

void BindByName(TIBCQuery &query, const QList<std::pair<QString, QVariant>> &values)
{
    for (const auto &[name, value] : values) {
        if (TIBCParam *p = query.FindParam(name))
            Bind(*p, value);
    }
}

} // namespace DAFirebird
