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

private:
    struct Private;
    std::unique_ptr<Private> d;
};
