#pragma once
// Fields: the description of a column (TDAFieldDef) and, inside a dataset,
// the column with the value of the current row (TDAField).

#include "DATypes.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>
#include <vector>

class TDAAbstractDataset;
class TDADataSource;

struct TDAFieldDef
{
    TDAFieldDef() = default;
    TDAFieldDef(const QString &name, TDADataType type, int size = 0, int scale = 0)
        : Name(name), DataType(type), Size(size), Scale(scale) {}

    QString Name;
    TDADataType DataType = TDADataType::Unknown;
    int Size = 0;  // characters of a String field
    int Scale = 0; // digits after the point of a Decimal field (Currency: 4)
    bool Required = false;
    bool InPrimaryKey = false;
    // Written back to the dataset's target table when a delta is applied;
    // joined and computed columns are not.
    bool LogChanges = true;
    // Computed in memory by the table's calculation handler for each row;
    // never logged, never written back.
    bool Calculated = false;
    // A lookup field (calculated too): the LookupResultField of the first
    // row of the source's table whose LookupKeyFields hold this row's
    // KeyFields (names separated by ';'); null when no row does or the
    // source's table is closed. The source is not owned.
    TDADataSource *LookupSource = nullptr;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;
    QString DisplayLabel;
    QString Description;

    // Where the column comes from in the database, when the engine says:
    // known on the server only, never streamed.
    QString OriginTable;
    QString OriginColumn;
};

class TDAField
{
public:
    const TDAFieldDef &Def() const { return m_def; }
    const QString &Name() const { return m_def.Name; }
    TDADataType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    int Scale() const { return m_def.Scale; }
    bool Required() const { return m_def.Required; }
    bool InPrimaryKey() const { return m_def.InPrimaryKey; }
    bool LogChanges() const { return m_def.LogChanges; }
    bool Calculated() const { return m_def.Calculated; }
    bool Lookup() const { return m_def.LookupSource != nullptr; }
    TDADataSource *LookupSource() const { return m_def.LookupSource; }
    const QString &DisplayLabel() const { return m_def.DisplayLabel; }
    int Index() const { return m_index; }

    // The value in the current row of the dataset.
    bool IsNull() const;
    QVariant Value() const;
    // The value before the current edit: the stored row's while the row is
    // edited, null while a new row is inserted, otherwise Value().
    QVariant OldValue() const;
    QString AsString() const;     // null: empty
    int AsInteger() const;        // null: 0
    qint64 AsLargeInt() const;
    double AsFloat() const;
    qint64 AsCurrency() const;    // ten-thousandths
    TIBCDecimal AsDecimal() const;
    bool AsBoolean() const;       // null: false
    QDateTime AsDateTime() const; // null: invalid
    QByteArray AsBytes() const;

    // Only a dataset in edit or insert state takes values; the value is
    // converted to the field's type first.
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }

private:
    friend class TDAFieldList;
    TDAField(TDAAbstractDataset *owner, int index, TDAFieldDef def)
        : m_owner(owner), m_index(index), m_def(std::move(def)) {}

    TDAAbstractDataset *m_owner;
    int m_index;
    TDAFieldDef m_def;
};

// The fields of one dataset, in column order; names are found without
// regard to case.
class TDAFieldList
{
public:
    explicit TDAFieldList(TDAAbstractDataset *owner) : m_owner(owner) {}
    TDAFieldList(const TDAFieldList &) = delete;
    TDAFieldList &operator=(const TDAFieldList &) = delete;

    int Count() const { return int(m_fields.size()); }
    TDAField &Field(int index);
    const TDAField &Field(int index) const;
    TDAField *Find(const QString &name);
    TDAField &ByName(const QString &name); // raises EDAException when unknown
    int IndexOf(const QString &name) const;

    TDAField &Add(const TDAFieldDef &def); // raises when the name is taken
    void Clear();
    QList<TDAFieldDef> Defs() const;

private:
    TDAAbstractDataset *m_owner;
    std::vector<std::unique_ptr<TDAField>> m_fields;
    QHash<QString, int> m_index; // upper-case name
};
