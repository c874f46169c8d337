/*
 * Turns table changes into the binary stream a save takes and unpacks answered streams for checks.
 * Each function sets up its own streamer, so no reading position carries over from one call to the
 * next. Writing runs Initialize, WriteDelta per delta, then Finalize before the bytes are wrapped.
 */
#include "TestStreams.h"

#include "DADataStreamer.h"

namespace TestSupport {

ROBinary DeltaStream(const QList<TDADelta> &deltas)
{
    QByteArray bytes;
    TDADataStreamer writer;
    writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    for (const TDADelta &delta : deltas)
        writer.WriteDelta(delta);
    writer.Finalize();
    return ROBinary(bytes);
}

ROBinary DeltaStream(const TDADataTable &table)
{
    return DeltaStream(QList<TDADelta>{table.GetDelta()});
}

QStringList DatasetNames(const ROBinary &stream)
{
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    return reader.DatasetNames();
}

qint64 ReadAllRows(const ROBinary &stream)
{
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    qint64 rows = 0;
    for (const QString &name : reader.DatasetNames()) {
        // A fresh table per dataset keeps RecordCount to that dataset's rows alone, so the sum
        // counts none twice.
        TDADataTable table;
        reader.ReadDataset(name, table);
        rows += table.RecordCount();
    }
    return rows;
}

std::unique_ptr<TDADataTable> ReadTable(const ROBinary &stream, const QString &dataset)
{
    auto table = std::make_unique<TDADataTable>();
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    reader.ReadDataset(dataset, *table);
    return table;
}

QVariantList Column(TDADataTable &table, const QString &field)
{
    QVariantList values;
    // Walks the table's own cursor and leaves it at the end.
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(field).Value();
    return values;
}

QStringList ColumnTexts(TDADataTable &table, const QString &field)
{
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(field).AsString();
    return values;
}

} // namespace TestSupport
