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
