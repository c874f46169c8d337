#pragma once
// A report dataset: a table under a user name ("单据明细"), with the list of
// "field=alias" entries the report shows its fields by, and a row limit.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class TDADataTable;

class TfrxDBDataset
{
public:
    explicit TfrxDBDataset(const QString &userName = QString(), TDADataTable *table = nullptr);

    QString UserName;
    TDADataTable *DataSet = nullptr;
    // "FIELD=别名" entries, in the order the report lists the fields.
    QStringList FieldAliases;
    // Rows printed: all when negative, else at most this many.
    int RangeEndCount = -1;

    // The fields the report sees: the aliases when the list has entries,
    // otherwise the table's field names.
    QStringList FieldNames() const;
    int FieldCount() const { return FieldNames().size(); }
    // The table's field index for a name: an alias first, then a field
    // name (case-insensitive); -1 when neither.
    int FieldIndex(const QString &name) const;
    int RecordCount() const;
    QVariant Value(int row, int fieldIndex) const;
};
