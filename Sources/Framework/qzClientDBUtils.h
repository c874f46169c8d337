#pragma once
// Routines over the client's data tables: their changes, their state and
// setting values in one go.

#include "qzDBUtils.h"

#include <QtCore/QVariantList>

class TDAAbstractDataset;
class TDADataStreamer;
class TDADataTable;

class TqzClientDBUtils : public TqzDBUtils
{
public:
    // Discards the recorded changes of each table given (nullptr skipped).
    static void ClearDeltas(const QList<TDADataTable *> &tables);
    // Writes the changes of each table that has some, in order.
    static void WriteDeltas(TDADataStreamer &streamer, const QList<TDADataTable *> &tables);
    static bool DataSetInEdit(const TDAAbstractDataset &dataset);
    // Deletes every row, from the last, with the controls disabled.
    static void ClearMemDataset(TDADataTable &table);
    // Puts the table in edit state unless it is editing or inserting, then
    // sets the fields named before each value; an unpaired last name is
    // ignored. Does not post.
    static void SetDataSetValuesBatch(TDADataTable &table, const QVariantList &namesAndValues);
};

TqzClientDBUtils &ClientDBUtils();

// Fills the table with the rows of a select run by the framework service's
// select operation (IqzFrameworkService::GetDataSet), fields included; the
// table's controls hear of it once. The server's errors reach the caller.
void OpenBySelect(TDADataTable &table, const QString &selectText);

// The text as an SQL string literal: in single quotes, inner single quotes
// doubled.
QString QuotedSqlText(const QString &text);

// The value of a field in a row among the table's shown rows (0 first);
// null without that field or row.
QVariant RowFieldValue(TDADataTable &table, int record, const QString &fieldName);
