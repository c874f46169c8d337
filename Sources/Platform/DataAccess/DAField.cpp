/*
 * Gives typed access to the current row and keeps a dataset's field list. A field stores no value:
 * reads and writes go to the owning dataset by column index, and the As methods convert what comes
 * back through TDAValue. The list owns its fields and finds them through a hash of upper-case
 * names.
 */
#include "DAField.h"

#include "DAAbstractDataset.h"
#include "DAError.h"

bool TDAField::IsNull() const { return TDAValue::IsNull(Value()); }

QVariant TDAField::Value() const { return m_owner->FieldValue(m_index); }

QVariant TDAField::OldValue() const { return m_owner->OldFieldValue(m_index); }

QString TDAField::AsString() const { return TDAValue::ToString(Value()); }

int TDAField::AsInteger() const
{
    return TDAValue::IsNull(Value()) ? 0 : TDAValue::Coerce(Value(), TDADataType::Integer).toInt();
}

qint64 TDAField::AsLargeInt() const { return TDAValue::ToLargeInt(Value()); }

double TDAField::AsFloat() const { return TDAValue::ToFloat(Value()); }

qint64 TDAField::AsCurrency() const
{
    // The result is the unscaled number of a Currency decimal, so 12.5 comes back as 125000.
    return TDAValue::IsNull(Value()) ? 0
                                     : TDAValue::Coerce(Value(), TDADataType::Currency).value<TIBCDecimal>().Value;
}

TIBCDecimal TDAField::AsDecimal() const { return TDAValue::ToDecimal(Value()); }

bool TDAField::AsBoolean() const { return TDAValue::ToBoolean(Value()); }

QDateTime TDAField::AsDateTime() const { return TDAValue::ToDateTime(Value()); }

QByteArray TDAField::AsBytes() const
{
    const QVariant v = Value();
    if (TDAValue::IsNull(v))
        return QByteArray();
    // Binary values are returned untouched; other types become the UTF-8 bytes of their text form.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : TDAValue::ToString(v).toUtf8();
}

void TDAField::SetValue(const QVariant &value)
{
    m_owner->SetFieldValue(m_index, value);
}

TDAField &TDAFieldList::Field(int index)
{
    if (index < 0 || index >= Count())
        throw EDAException(QStringLiteral("Field index %1 out of range").arg(index));
    return *m_fields[size_t(index)];
}

const TDAField &TDAFieldList::Field(int index) const
{
    return const_cast<TDAFieldList *>(this)->Field(index);
}

int TDAFieldList::IndexOf(const QString &name) const
{
    // Add stores its keys in upper case too; both must fold names the same way.
    return m_index.value(name.toUpper(), -1);
}

TDAField *TDAFieldList::Find(const QString &name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

TDAField &TDAFieldList::ByName(const QString &name)
{
    if (TDAField *f = Find(name))
        return *f;
    throw EDAException(QStringLiteral("Field '%1' not found").arg(name));
}

TDAField &TDAFieldList::Add(const TDAFieldDef &def)
{
    if (def.Name.isEmpty())
        throw EDAException(QStringLiteral("A field needs a name"));
    const QString key = def.Name.toUpper();
    if (m_index.contains(key))
        throw EDAException(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    const int index = Count();
    TDAFieldDef own = def;
    // The order matters: a lookup source makes the field calculated, and calculated then switches
    // logging off, whatever the caller's definition said.
    if (own.LookupSource)
        own.Calculated = true;
    if (own.Calculated)
        own.LogChanges = false;
    // The constructor is private to TDAField and its friend, this list, so std::make_unique could
    // not call it. The index equals the position in the vector.
    m_fields.emplace_back(new TDAField(m_owner, index, std::move(own)));
    m_index.insert(key, index);
    return *m_fields.back();
}

void TDAFieldList::Clear()
{
    // Destroys the fields, so pointers and references from Find, ByName or Add dangle afterwards.
    m_fields.clear();
    m_index.clear();
}

QList<TDAFieldDef> TDAFieldList::Defs() const
{
    QList<TDAFieldDef> defs;
    defs.reserve(Count());
    for (const auto &f : m_fields)
        defs << f->Def();
    return defs;
}
