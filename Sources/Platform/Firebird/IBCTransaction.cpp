/*
 * Starts and ends Firebird transactions on a connection and tracks who decides their end. A
 * transaction begun by a statement is implicit and ends through statementDone or cursorClosed
 * under auto-commit; one begun by StartTransaction ends only on request or when its object or
 * connection goes. Commits and rollbacks meet in end, while dropHandle is the path that swallows
 * errors. The guard builds on the public methods and rolls back what it owns unless committed.
 */
#include "IBCTransaction.h"

#include "IBCSQLMonitor.h"
#include "IBC_p.h"

#include <algorithm>

using namespace Firebird;

QByteArray TIBCTransaction::Private::tpb() const
{
    // With isc_tpb_wait a lock conflict waits for the other transaction instead of failing at
    // once; isc_tpb_rec_version lets a read take the last committed version of a row that another
    // transaction is changing.
    IBCApi::Xpb b(IXpbBuilder::TPB);
    b.tag(readOnly ? isc_tpb_read : isc_tpb_write);
    b.tag(isc_tpb_wait);
    switch (isolation) {
    case ilReadCommitted:
        b.tag(isc_tpb_read_committed);
        b.tag(isc_tpb_rec_version);
        break;
    case ilSnapshot:
        b.tag(isc_tpb_concurrency);
        break;
    case ilSnapshotTableStability:
        b.tag(isc_tpb_consistency);
        break;
    }
    return QByteArray(reinterpret_cast<const char *>(b.buffer()), int(b.length()));
}

// Expects no active handle, which both callers check first. The members change only after the
// engine succeeded, so a failed start leaves the transaction inactive.
void TIBCTransaction::Private::start(bool implicitStart)
{
    if (!connection)
        throw EIBCError(QStringLiteral("Transaction has no connection"));
    IAttachment *att = connection->d_func()->att();
    const QByteArray block = tpb();
    TIBCSQLMonitor::Trace(QStringLiteral("Start transaction"), TIBCSQLMonitor::tfTransact);
    ITransaction *t = att->startTransaction(&status, unsigned(block.size()),
                                            reinterpret_cast<const unsigned char *>(block.constData()));
    if (status.failed()) {
        if (t)
            t->release();
        status.raise();
    }
    handle.reset(t);
    implicit = implicitStart;
    openCursors = 0;
}

// The pointer is borrowed: the handle keeps the reference, and a hard commit or rollback makes it
// invalid.
ITransaction *TIBCTransaction::Private::ensureStarted()
{
    if (!handle)
        start(true);
    return handle.get();
}

void TIBCTransaction::Private::end(bool commit, bool retaining)
{
    if (!handle)
        throw EIBCError(QStringLiteral("Transaction is not active"));
    TIBCSQLMonitor::Trace(QLatin1String(commit ? "Commit" : "Rollback") + QLatin1String(retaining ? " retaining" : ""),
                          TIBCSQLMonitor::tfTransact);
    // A retaining end keeps the cursors open, so the clients are not told. The loop walks a copy
    // because a client may change the list while it is being called.
    if (!retaining && connection) {
        // Open cursors die with the transaction: close them first so that
        // no statement keeps a handle on it.
        for (IBCInternal::ConnectionClient *c : std::vector(connection->d_func()->clients))
            c->transactionEnding(self);
    }
    if (commit)
        retaining ? handle->commitRetaining(&status) : handle->commit(&status);
    else
        retaining ? handle->rollbackRetaining(&status) : handle->rollback(&status);
    // Raising here skips the resets below, so the transaction still counts as active and can be
    // rolled back.
    if (status.failed()) {
        TIBCSQLMonitor::Trace(IBCApi::makeError(status.get()).Message(), TIBCSQLMonitor::tfError);
        status.raise();
    }
    if (changedMetadata) {
        IBCInternal::metadataChanged();
        changedMetadata = false;
    }
    if (!retaining) {
        // A successful hard commit or rollback has already released the interface, so the pointer
        // is forgotten; releasing it again would free it twice.
        handle.forget();
        implicit = false;
        openCursors = 0;
    }
}

void TIBCTransaction::Private::dropHandle()
{
    if (!handle)
        return;
    handle->rollback(&status);
    // A failed rollback leaves the reference with us, so reset releases it; after a successful one
    // it is only forgotten.
    if (status.failed()) {
        status.get()->init();
        handle.reset();
    } else {
        handle.forget();
    }
    implicit = false;
    openCursors = 0;
}

// With another cursor open, say openCursors is 1, the work is committed retaining so that the
// cursor survives; implicit stays set, and cursorClosed makes the hard commit later. With 0 the
// transaction ends here.
void TIBCTransaction::Private::statementDone(bool autoCommit)
{
    if (!handle || !implicit || !autoCommit)
        return;
    if (openCursors == 0)
        end(true, false);
    else
        end(true, true);
}

void TIBCTransaction::Private::cursorClosed(bool autoCommit)
{
    // A hard end sets the count to 0, so a cursor reported closed afterwards must not take it
    // below zero.
    if (openCursors > 0)
        --openCursors;
    if (handle && implicit && autoCommit && openCursors == 0)
        end(true, false);
}

TIBCTransaction::TIBCTransaction(TIBCConnection &connection, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->self = this;
    d->connection = &connection;
    connection.d_func()->transactions.push_back(this);
}

TIBCTransaction::~TIBCTransaction()
{
    if (d->connection) {
        if (d->handle) {
            try {
                // No exception may leave the destructor, so a failed rollback just releases the
                // handle.
                d->end(false, false);
            } catch (const EIBCError &) {
                d->handle.reset();
            }
        }
        auto &list = d->connection->d_func()->transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

TIBCConnection *TIBCTransaction::DefaultConnection() const { return d->connection; }
TIBCTransaction::TIBCIsolationLevel TIBCTransaction::IsolationLevel() const { return d->isolation; }
// Read by tpb at the next start; a transaction already running keeps its level.
void TIBCTransaction::SetIsolationLevel(TIBCIsolationLevel level) { d->isolation = level; }
bool TIBCTransaction::ReadOnly() const { return d->readOnly; }
void TIBCTransaction::SetReadOnly(bool readOnly) { d->readOnly = readOnly; }

void TIBCTransaction::StartTransaction()
{
    if (d->handle) {
        if (!d->implicit)
            throw EIBCError(QStringLiteral("Transaction is already active"));
        d->implicit = false; // a statement started it; from now on it is explicit
        return;
    }
    d->start(false);
}

void TIBCTransaction::Commit() { d->end(true, false); }
void TIBCTransaction::Rollback() { d->end(false, false); }
void TIBCTransaction::CommitRetaining() { d->end(true, true); }
void TIBCTransaction::RollbackRetaining() { d->end(false, true); }
bool TIBCTransaction::Active() const { return bool(d->handle); }

TIBCTransactionGuard::TIBCTransactionGuard(TIBCTransaction &transaction) : m_transaction(transaction)
{
    // A transaction that a statement started on its own becomes the guard's.
    if (!m_transaction.Active() || m_transaction.d_func()->implicit) {
        // For an implicit transaction this only clears the flag, so statementDone no longer
        // commits between the guarded statements. A later rollback also undoes its uncommitted
        // earlier work.
        m_transaction.StartTransaction();
        m_owner = true;
    }
}

TIBCTransactionGuard::TIBCTransactionGuard(TIBCConnection &connection)
    : TIBCTransactionGuard(connection.DefaultTransaction())
{
}

TIBCTransactionGuard::~TIBCTransactionGuard()
{
    if (m_owner && m_transaction.Active()) {
        try {
            m_transaction.Rollback();
        } catch (const EIBCError &) {
            // Nothing more can be done in a destructor; the connection drops
            // the handle when it closes.
        }
    }
}

void TIBCTransactionGuard::Commit()
{
    if (m_owner && m_transaction.Active()) {
        m_transaction.Commit();
        // Cleared only after success: if the commit raises, the destructor still rolls back.
        m_owner = false;
    }
}
