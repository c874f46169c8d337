/*
 * Presents a data table to the report under a user name, with optional field aliases and a row
 * limit. Callers resolve a name once with FieldIndex, then read cells with Value for rows below
 * RecordCount.
 */
#include "frxDBSet.h"

#include "DADataTable.h"

TfrxDBDataset::TfrxDBDataset(const QString &userName, TDADataTable *table)
    : UserName(userName), DataSet(table)
{
}

QStringList TfrxDBDataset::FieldNames() const
{
    QStringList names;
    if (!FieldAliases.isEmpty()) {
        for (const QString &entry : FieldAliases) {
            // Entries have the form field=alias: "CODE=Number" is listed as "Number", and an entry
            // without "=" is listed whole.
            const qsizetype eq = entry.indexOf(u'=');
            names << (eq < 0 ? entry : entry.mid(eq + 1));
        }
        return names;
    }
    if (DataSet) {
        for (int i = 0; i < DataSet->FieldCount(); ++i)
            names << DataSet->Field(i).Name();
    }
    return names;
}

int TfrxDBDataset::FieldIndex(const QString &name) const
{
    if (!DataSet)
        return -1;
    // An alias names the field it stands for; a report may also name the
    // table's field directly.
    for (const QString &entry : FieldAliases) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            continue;
        if (entry.mid(eq + 1).compare(name, Qt::CaseInsensitive) == 0) {
            // An alias whose field is not in the table does not end the search; later entries and
            // then the table's own names are tried.
            const int index = DataSet->Fields().IndexOf(entry.left(eq));
            if (index >= 0)
                return index;
        }
    }
    return DataSet->Fields().IndexOf(name);
}

int TfrxDBDataset::RecordCount() const
{
    if (!DataSet || !DataSet->Active())
        return 0;
    const int rows = DataSet->RecordCount();
    // A negative RangeEndCount means no limit. With 100 rows, 20 gives 20 and 0 gives none.
    return RangeEndCount < 0 ? rows : qMin(rows, RangeEndCount);
}

// Makes no check of its own: DataSet must be set, which a row below RecordCount() implies.
QVariant TfrxDBDataset::Value(int row, int fieldIndex) const
{
    return DataSet->RowValues(row).value(fieldIndex);
}
