/*
 * Holds parameter values in the form their declared types ask for, and finds parameters in a list
 * by a linear search that ignores case.
 */
#include "DAParam.h"

#include "DAError.h"

TDAParam::TDAParam(TDAParamDef def)
    : m_def(std::move(def))
{
    // The default goes through the same conversion, so a default that does not fit the type makes
    // construction throw.
    SetValue(m_def.DefaultValue);
}

void TDAParam::SetValue(const QVariant &value)
{
    m_value = m_def.DataType == TDADataType::Unknown
        ? (TDAValue::IsNull(value) ? QVariant() : value)
        : TDAValue::Coerce(value, m_def.DataType, m_def.Scale);
}

TDAParam *TDAParamList::Find(const QString &name)
{
    for (TDAParam &p : m_params) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const TDAParam *TDAParamList::Find(const QString &name) const
{
    return const_cast<TDAParamList *>(this)->Find(name);
}

TDAParam &TDAParamList::ByName(const QString &name)
{
    if (TDAParam *p = Find(name))
        return *p;
    throw EDARequestRefused(EDARequestRefused::Reason::NoSuchParameter, {name},
                            QStringLiteral("Parameter '%1' not found").arg(name));
}

TDAParam &TDAParamList::Add(const TDAParamDef &def)
{
    if (TDAParam *p = Find(def.Name))
        return *p;
    // Appending may move the list's elements, so references and pointers handed out earlier must
    // not be used afterwards.
    m_params << TDAParam(def);
    return m_params.last();
}

QStringList TDAParamList::Names() const
{
    QStringList names;
    for (const TDAParam &p : m_params)
        names << p.Name();
    return names;
}
