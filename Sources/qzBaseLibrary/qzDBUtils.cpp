/*
 * Applies common steps to one or more data tables through their public operations, keeping no
 * state of its own. The list versions work through the tables in the given order, and the field
 * setters check their arguments' lengths before touching a table.
 */
#include "qzDBUtils.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"

namespace {

[[noreturn]] void countsDiffer()
{
    throw EqzError(QStringLiteral("字段和字段值数量不匹配！"));
}

bool editing(const TDADataTable &table)
{
    return table.State() == TDADatasetState::Edit || table.State() == TDADatasetState::Insert;
}

} // namespace

void TqzDBUtils::BatchDisableControls(const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables)
        table->DisableControls();
}

void TqzDBUtils::BatchEnableControls(const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables)
        table->EnableControls();
}

void TqzDBUtils::ClearRows(TDADataTable &table)
{
    // A pending edit is finished first, so the deletions start from a table in browse state.
    if (editing(table))
        table.Post();
    // With rows present but no current one, the cursor is moved to the first so that Delete has a
    // row to act on.
    if (table.RecordCount() >= 1 && table.RecNo() == 0)
        table.First();
    while (table.RecordCount() >= 1)
        table.Delete();
}

void TqzDBUtils::ClearRows(const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables)
        ClearRows(*table);
}

void TqzDBUtils::CloseDataSets(const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables)
        table->Close();
}

void TqzDBUtils::PrepareDataTableForLookup(const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables) {
        bool lookups = false;
        for (int i = 0; i < table->Fields().Count(); ++i) {
            const TDAField &field = table->Fields().Field(i);
            if (!field.Lookup())
                continue;
            lookups = true;
            // A source table that is already open is left alone, and a source without a table is
            // skipped.
            if (TDADataTable *source = field.LookupSource()->DataTable(); source && !source->Active())
                source->Open();
        }
        // Recalculated once per table, after all its sources are open, so every lookup can find
        // its rows.
        if (lookups)
            table->CalculateRows();
    }
}

bool TqzDBUtils::IsEmpty(TDADataTable &table)
{
    // This tests the cursor, so a table with rows that stands past its last one also counts as
    // empty.
    if (table.Eof())
        return true;
    if (table.RecordCount() != 1)
        return false;
    // A form's one blank row counts as no row.
    for (const QVariant &value : table.RowValues(0)) {
        if (!TDAValue::IsNull(value))
            return false;
    }
    return true;
}

void TqzDBUtils::SetDatasetFieldValues(TDADataTable &table, const QStringList &fieldNames, const QVariantList &values)
{
    if (fieldNames.size() != values.size())
        countsDiffer();
    // A closed or empty table is passed over silently; a row being inserted is let through even
    // when the table has no other.
    if (!table.Active() || (table.IsEmpty() && table.State() != TDADatasetState::Insert))
        return;
    if (!editing(table))
        table.Edit();
    for (qsizetype i = 0; i < fieldNames.size(); ++i)
        table.FieldByName(fieldNames.at(i)).SetValue(values.at(i));
}

void TqzDBUtils::SetDataTableFieldValue(TDADataTable &table, const QVariantList &namesAndValues)
{
    // Checked before any assignment, so an odd list changes nothing. A list of "A", 1, "B", 2 sets
    // A to 1 and B to 2.
    if (namesAndValues.size() % 2 != 0)
        countsDiffer();
    for (qsizetype i = 0; i < namesAndValues.size(); i += 2)
        table.FieldByName(namesAndValues.at(i).toString()).SetValue(namesAndValues.at(i + 1));
}
