#pragma once
// Parameters of schema datasets and commands. A parameter declared in the
// schema has a type, a direction and perhaps a default value; one that the
// statement names without a declaration takes any value as it is given.

#include "DATypes.h"

#include <QtCore/QList>

enum class TDAParamDirection { Input, Output, InputOutput, Result };

struct TDAParamDef
{
    QString Name;
    TDADataType DataType = TDADataType::Unknown; // Unknown: as given
    int Size = 0;
    int Scale = 0;
    TDAParamDirection Direction = TDAParamDirection::Input;
    QVariant DefaultValue; // null: none
};

class TDAParam
{
public:
    explicit TDAParam(TDAParamDef def);

    const TDAParamDef &Def() const { return m_def; }
    const QString &Name() const { return m_def.Name; }
    TDADataType DataType() const { return m_def.DataType; }

    const QVariant &Value() const { return m_value; }
    // Converted to the declared type; raises EDAException when it cannot be.
    void SetValue(const QVariant &value);
    bool IsNull() const { return TDAValue::IsNull(m_value); }
    void Clear() { m_value = QVariant(); }

private:
    TDAParamDef m_def;
    QVariant m_value;
};

// Parameters in order; names are found without regard to case.
class TDAParamList
{
public:
    int Count() const { return int(m_params.size()); }
    TDAParam &Param(int index) { return m_params[index]; }
    const TDAParam &Param(int index) const { return m_params[index]; }
    TDAParam *Find(const QString &name);
    const TDAParam *Find(const QString &name) const;
    TDAParam &ByName(const QString &name); // raises EDAException when unknown
    // Adds a parameter; one of the same name stays as it is.
    TDAParam &Add(const TDAParamDef &def);
    QStringList Names() const;
    void Clear() { m_params.clear(); }

private:
    QList<TDAParam> m_params;
};
