#include "qzClientDBUtils.h"

#include "DADataStreamer.h"
#include "DADataTable.h"

void TqzClientDBUtils::ClearDeltas(const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables) {
        if (table)
            table->MergeDelta();
    }
}

void TqzClientDBUtils::WriteDeltas(TDADataStreamer &streamer, const QList<TDADataTable *> &tables)
{
    for (TDADataTable *table : tables) {
        if (table && table->HasDelta())
            streamer.WriteDelta(table->GetDelta());
    }
}

bool TqzClientDBUtils::DataSetInEdit(const TDAAbstractDataset &dataset)
{
    return dataset.State() == TDADatasetState::Edit || dataset.State() == TDADatasetState::Insert;
}

void TqzClientDBUtils::ClearMemDataset(TDADataTable &table)
{
    if (table.IsEmpty())
        return;
    table.DisableControls();
    struct Enable
    {
        TDADataTable &table;
        ~Enable() { table.EnableControls(); }
    } enable{table};
    table.Cancel();
    while (!table.IsEmpty()) {
        table.Last();
        table.Delete();
    }
}

void TqzClientDBUtils::SetDataSetValuesBatch(TDADataTable &table, const QVariantList &namesAndValues)
{
    if (!DataSetInEdit(table))
        table.Edit();
    for (qsizetype i = 0; i + 1 < namesAndValues.size(); i += 2)
        table.FieldByName(namesAndValues.at(i).toString()).SetValue(namesAndValues.at(i + 1));
}

TqzClientDBUtils &ClientDBUtils()
{
    static TqzClientDBUtils instance;
    return instance;
}
