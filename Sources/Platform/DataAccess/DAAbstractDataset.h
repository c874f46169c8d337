#pragma once
// What every dataset offers, whether it reads from the database (TDADataset)
// or holds its rows in memory (TDADataTable): fields, a current row and a
// cursor that runs from the first row to the end.

#include "DAField.h"

// CalcFields: the table's calculation handler is filling the calculated
// fields of a row.
enum class TDADatasetState { Inactive, Browse, Edit, Insert, CalcFields };

class TDAAbstractDataset
{
public:
    explicit TDAAbstractDataset(const QString &logicalName = QString());
    virtual ~TDAAbstractDataset();
    TDAAbstractDataset(const TDAAbstractDataset &) = delete;
    TDAAbstractDataset &operator=(const TDAAbstractDataset &) = delete;

    // The name under which the dataset travels in a data stream.
    const QString &LogicalName() const { return m_logicalName; }
    void SetLogicalName(const QString &name) { m_logicalName = name; }

    // The fields; a dataset that is not open yet describes what it will
    // return.
    TDAFieldList &Fields();
    int FieldCount() { return Fields().Count(); }
    TDAField &Field(int index) { return Fields().Field(index); }
    TDAField &FieldByName(const QString &name) { return Fields().ByName(name); }
    TDAField *FindField(const QString &name) { return Fields().Find(name); }

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    virtual TDADatasetState State() const { return Active() ? TDADatasetState::Browse : TDADatasetState::Inactive; }
    // Back to the first row (a database dataset runs its statement again).
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;

    // Value of a field in the current row, in the form of DATypes.h.
    virtual QVariant FieldValue(int index) const = 0;
    // Value of a field before the current edit; FieldValue unless the
    // dataset edits rows.
    virtual QVariant OldFieldValue(int index) const { return FieldValue(index); }
    // Raises EDAException: only an editable dataset takes values.
    virtual void SetFieldValue(int index, const QVariant &value);

protected:
    // Called when the fields are asked for while there are none.
    virtual void DescribeFields() {}

    TDAFieldList m_fields;

private:
    QString m_logicalName;
};
