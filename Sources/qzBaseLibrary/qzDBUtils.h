#pragma once
// Routines over the data tables a program holds (the data-access layer's
// TDADataTable): their controls off and on together, clearing and closing
// them, opening what their lookup fields read, telling an empty one,
// setting field values by name.

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

class TDADataTable;

class TqzDBUtils
{
public:
    // The controls shown over each table hear nothing more until as many
    // BatchEnableControls (nested, as the tables count them).
    static void BatchDisableControls(const QList<TDADataTable *> &tables);
    static void BatchEnableControls(const QList<TDADataTable *> &tables);
    // Ends an edit of the table (a pending change is posted) and deletes its
    // rows one by one, each a logged deletion.
    static void ClearRows(TDADataTable &table);
    static void ClearRows(const QList<TDADataTable *> &tables);
    // Closes each table (its rows go).
    static void CloseDataSets(const QList<TDADataTable *> &tables);
    // Opens the table behind the source of each lookup field of each table
    // (a closed source makes its lookup fields null), then looks the
    // tables' rows up again.
    static void PrepareDataTableForLookup(const QList<TDADataTable *> &tables);
    // True when the table is at its end, or holds exactly one row whose
    // fields are all null.
    static bool IsEmpty(TDADataTable &table);
    // When the table is open and holds a row: puts it in edit state unless
    // it is editing or inserting already, then gives each field of the list
    // the value of the same position. Raises "字段和字段值数量不匹配！" when
    // the lists differ in length.
    static void SetDatasetFieldValues(TDADataTable &table, const QStringList &fieldNames, const QVariantList &values);
    // Field names and values taking turns: each value goes to the field
    // named before it, the table's state as it is. Raises
    // "字段和字段值数量不匹配！" for a list of odd length.
    static void SetDataTableFieldValue(TDADataTable &table, const QVariantList &namesAndValues);
};
