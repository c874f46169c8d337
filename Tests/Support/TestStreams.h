#pragma once
// Data streams as a client makes and reads them: deltas written into the
// stream a save operation takes, datasets read back from the stream a read
// operation answers (docs/dataaccess.md).

#include "DADataTable.h"
#include "DADelta.h"
#include "ROTypes.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>

namespace TestSupport {

// The deltas in one stream, in order.
ROBinary DeltaStream(const QList<TDADelta> &deltas);
// The changes of a client's table as its one delta.
ROBinary DeltaStream(const TDADataTable &table);

// The names of a stream's datasets, in stream order.
QStringList DatasetNames(const ROBinary &stream);
// Reads every dataset of the stream into a table of its own; answers the
// rows of all of them.
qint64 ReadAllRows(const ROBinary &stream);
// One dataset of a stream, with the stream's fields and its name as the
// stream spells it; raises when the stream has none of that name.
std::unique_ptr<TDADataTable> ReadTable(const ROBinary &stream, const QString &dataset);
// A column of every row of a table, in row order: the values, and the
// values as texts.
QVariantList Column(TDADataTable &table, const QString &field);
QStringList ColumnTexts(TDADataTable &table, const QString &field);

} // namespace TestSupport
