#pragma once
// The client's way to tables of a remote service: one call answers a data
// stream that fills memory tables by their logical names, and the tables'
// changes go back as deltas in one call.
//
//     TDARemoteDataAdapter adapter(service);      // the service's GetData and UpdateData
//     TDADataTable units(QStringLiteral("GoodsUnits"));
//     adapter.Fill({&units});
//     ... edit units ...
//     adapter.ApplyUpdates({&units});
//
// Both calls are dynamic requests that may be pointed at other operations
// (GetDataCall().SetMethodName(...)) and take parameters by name.

#include "DADataStreamer.h"
#include "TRODynamicRequest.h"

class TDARemoteDataAdapter
{
public:
    TDARemoteDataAdapter();
    explicit TDARemoteDataAdapter(std::shared_ptr<TRORemoteService> service);
    ~TDARemoteDataAdapter();
    TDARemoteDataAdapter(const TDARemoteDataAdapter &) = delete;
    TDARemoteDataAdapter &operator=(const TDARemoteDataAdapter &) = delete;

    // Points both calls at the service's "GetData" and "UpdateData" (of the
    // data-access service every business service derives from).
    void SetRemoteService(std::shared_ptr<TRORemoteService> service);

    // The call that answers the data stream.
    TRODynamicRequest &GetDataCall() { return fGetData; }
    // Its parameter that the adapter sets to the logical names of the tables
    // it fills, when the operation has one ("aTableNameArray"), and the one
    // whose stream it reads ("Result").
    QString TableNamesParam() const { return fTableNamesParam; }
    void SetTableNamesParam(const QString &name) { fTableNamesParam = name; }
    QString DataParam() const { return fDataParam; }
    void SetDataParam(const QString &name) { fDataParam = name; }

    // The call that takes the deltas.
    TRODynamicRequest &UpdateDataCall() { return fUpdateData; }
    // Its parameter that carries the deltas ("aDelta") and the one that
    // answers them as applied ("Result"; when the operation answers nothing
    // the changes count as applied as they were sent).
    QString DeltaParam() const { return fDeltaParam; }
    void SetDeltaParam(const QString &name) { fDeltaParam = name; }
    QString UpdatedDataParam() const { return fUpdatedDataParam; }
    void SetUpdatedDataParam(const QString &name) { fUpdatedDataParam = name; }

    // Runs the data call and replaces each table's rows (and, with
    // applySchema, its fields) with the dataset of its logical name in the
    // answer; datasets the tables do not ask for are passed over. A table
    // whose dataset the answer lacks raises before any table is changed.
    void Fill(const QList<TDADataTable *> &tables, bool applySchema = true);
    // Sends the changes of the tables that have some, in the order given, in
    // one stream, and merges the answer into them. Nothing is sent when no
    // table has changes. A failed call leaves every change in its table.
    void ApplyUpdates(const QList<TDADataTable *> &tables);

private:
    TRODynamicRequest fGetData;
    TRODynamicRequest fUpdateData;
    QString fTableNamesParam = QStringLiteral("aTableNameArray");
    QString fDataParam = QStringLiteral("Result");
    QString fDeltaParam = QStringLiteral("aDelta");
    QString fUpdatedDataParam = QStringLiteral("Result");
};
