/*
 * Works on data tables handed in by the caller and keeps no state of its own between calls. Edits
 * go out through WriteDeltas, and ClearDeltas then folds them into the rows; neither calls the
 * other, so the order is the caller's. OpenBySelect fills a table from the server, and
 * RowFieldValue reads single cells back.
 */
#include "qzClientDBUtils.h"

#include "qzFramework.h"
#include "qzFrameworkIntf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"

#include <QtCore/QScopeGuard>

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
    // Its destructor re-enables the controls even when Cancel or Delete throws.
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
    // Five entries set two fields: i stops at 4, where no value follows the name.
    for (qsizetype i = 0; i + 1 < namesAndValues.size(); i += 2)
        table.FieldByName(namesAndValues.at(i).toString()).SetValue(namesAndValues.at(i + 1));
}

TqzClientDBUtils &ClientDBUtils()
{
    static TqzClientDBUtils instance;
    return instance;
}

void OpenBySelect(TDADataTable &table, const QString &selectText)
{
    // Fetched and parsed before the table is touched, so an error here leaves its rows as they
    // were.
    const QVariant packet = Framework()->GetFrameworkService()->GetDataSet(selectText);
    TDADataStreamer reader;
    reader.Initialize(packet.toByteArray());
    const QStringList names = reader.DatasetNames();
    table.DisableControls();
    const auto enable = qScopeGuard([&table] { table.EnableControls(); });
    table.Close();
    // Only the first dataset is read; a packet with none leaves the table closed.
    if (!names.isEmpty())
        reader.ReadDataset(names.first(), table);
}

QString QuotedSqlText(const QString &text)
{
    QString quoted = text;
    // Doubled before the outer quotes are added, or those would double too: O'Neil becomes
    // 'O''Neil'.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QVariant RowFieldValue(TDADataTable &table, int record, const QString &fieldName)
{
    const int index = table.Fields().IndexOf(fieldName);
    // With three rows, record 3 is already out of range.
    if (index < 0 || record < 0 || record >= table.RecordCount())
        return QVariant();
    return table.RowValues(record).at(index);
}
