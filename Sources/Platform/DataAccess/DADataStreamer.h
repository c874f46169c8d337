#pragma once
// The binary data streamer: writes datasets (each with its fields and all
// its rows) and deltas into one byte stream, in the order they are written,
// and reads them back by name. Server and client use this one format; it is
// written down in docs/dataaccess.md.
//
//     QByteArray bytes;
//     TDADataStreamer w;
//     w.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
//     w.WriteDataset(bill);
//     w.WriteDataset(lines);
//     w.Finalize();
//
//     TDADataStreamer r;
//     r.Initialize(bytes, TDAStreamerInitialization::ReadAccess); // checks the bytes
//     TDADelta delta;
//     if (r.ReadDelta("BillDetail", delta)) ...
//
// Reading never goes past the bytes, and every count is checked against
// the bytes that are left before anything is allocated: bytes that are not
// a stream of ours raise EDAStreamError.

#include "DADataTable.h"
#include "DADelta.h"

#include <QtCore/QByteArray>

#include <memory>

enum class TDAStreamerInitialization { ReadAccess, WriteAccess };

class TDADataStreamer
{
public:
    TDADataStreamer();
    ~TDADataStreamer();
    TDADataStreamer(const TDADataStreamer &) = delete;
    TDADataStreamer &operator=(const TDADataStreamer &) = delete;

    // Writing: the stream is replaced by what is written, at Finalize.
    // Reading: the stream's entries are listed (a damaged stream raises).
    void Initialize(QByteArray &stream, TDAStreamerInitialization access);
    // Reading bytes that cannot be written to.
    void Initialize(const QByteArray &stream, TDAStreamerInitialization access = TDAStreamerInitialization::ReadAccess);
    void Finalize();
    bool Initialized() const;

    // Writing: the most bytes the stream may take (0, the default: no
    // bound). Writing past it raises EDAException with TooLargeText, as
    // soon as the row or delta that passes it is written.
    qint64 MaxSize() const;
    void SetMaxSize(qint64 bytes);
    // With the bound in MiB.
    static inline const QString TooLargeText =
        QStringLiteral("要传送的数据超过%1 MB的上限，请缩小查询范围后再试！");

    // Reading: the most changes (rows) that the deltas read from one stream
    // may hold together (0, the default: no bound). ReadDelta of a delta
    // that passes it raises EDAException with TooManyChangesText before
    // any of its rows is read.
    qint64 MaxChanges() const;
    void SetMaxChanges(qint64 changes);
    static inline const QString TooManyChangesText = QStringLiteral("一次最多只能保存%1行数据！");

    // All rows from the first (at most maxRows when not negative), opening
    // a closed dataset. A table that is being edited writes its posted rows.
    void WriteDataset(TDAAbstractDataset &dataset, int maxRows = -1);
    void WriteDelta(const TDADelta &delta);

    // Names in stream order.
    QStringList DatasetNames() const;
    QStringList DeltaNames() const;
    bool HasDataset(const QString &name) const; // names without regard to case
    bool HasDelta(const QString &name) const;

    // Replaces the table's rows with the dataset's. With applySchema (or a
    // table without fields) the table takes the stream's fields, keeping
    // its own calculated fields; otherwise its fields are filled by name.
    // Raises when the stream has no such dataset.
    void ReadDataset(const QString &name, TDADataTable &table, bool applySchema = true);
    // False, leaving the delta alone, when the stream holds no delta of that
    // name.
    bool ReadDelta(const QString &name, TDADelta &delta);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The kind of streamer the services' schemas name; the format is the one above.
using TDABin2DataStreamer = TDADataStreamer;
