#pragma once
// Applies a delta to the database: the target table and key fields come
// from the schema dataset the processor is bound to (never from the
// client), every value is a bound parameter, updates and deletes find their
// row by the key fields alone, and only columns of the target table that the
// schema lets be written back are written.
//
// The processor works inside the caller's transaction and commits nothing;
// the first change that fails is marked failed with the engine's text, and
// the error (the engine's EIBCError unchanged) goes to the caller, who rolls
// back.
//
//     TDABusinessProcessor saver(schema);
//     saver.SetBeforeProcessDelta([](TDABusinessProcessor &, TDADelta &d) { stamp(d); });
//     saver.SetReferencedDataset("Goods");
//     saver.ProcessDelta(connection, delta);

#include "DADelta.h"
#include "DASchema.h"

#include <functional>
#include <memory>

class TIBCConnection;
class TIBCTransaction;

enum TDAChangeKinds : unsigned {
    AllowInsert = 1,
    AllowUpdate = 2,
    AllowDelete = 4,
    AllowAllChanges = AllowInsert | AllowUpdate | AllowDelete,
};

// A field of a schema dataset as the processor writes it: the column of
// the target table it comes from (empty for a joined or computed field),
// whether its changes are written back, and whether it is part of the key.
struct TDATargetColumn
{
    QString field;  // the dataset's field name
    QString column; // the target table's column, as the database names it
    bool writable = false;
    bool key = false;
};

class TDABusinessProcessor
{
public:
    using TDABeforeProcessDelta = std::function<void(TDABusinessProcessor &, TDADelta &)>;

    // The schema must outlive the processor.
    explicit TDABusinessProcessor(const TDASchema &schema, const QString &referencedDataset = QString());
    ~TDABusinessProcessor();
    TDABusinessProcessor(const TDABusinessProcessor &) = delete;
    TDABusinessProcessor &operator=(const TDABusinessProcessor &) = delete;

    const TDASchema &Schema() const;
    // The schema dataset whose target the deltas go to; empty: the dataset
    // named like each delta.
    const QString &ReferencedDataset() const;
    void SetReferencedDataset(const QString &name);

    // Inserted rows come back with the values the database gave them
    // (generated ids, defaults, what triggers set). On by default.
    bool RefreshAfterInsert() const;
    void SetRefreshAfterInsert(bool on);

    // Runs before a delta is applied (the service base stamps CD_ and MD_).
    void SetBeforeProcessDelta(TDABeforeProcessDelta handler);

    // Applies every change in order, in `transaction` or else the
    // connection's default transaction, which must be open. Changes of a
    // kind not allowed, fields the dataset does not have and updates or
    // deletes without their key values are refused before anything is
    // written. Each applied change is marked resolved.
    void ProcessDelta(TIBCConnection &connection, TDADelta &delta, unsigned allowed = AllowAllChanges,
                      TIBCTransaction *transaction = nullptr);

    // The fields of the dataset as its deltas are written to its target
    // table: the statement, prepared in the transaction, says which of its
    // columns come from the target table. Raises for a dataset without a
    // target table or run by a procedure.
    static QList<TDATargetColumn> TargetColumns(TIBCConnection &connection, TIBCTransaction &transaction,
                                                const TDASchemaDataTable &definition);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
