#pragma once
// Transactions on one connection. A connection may hold several at once;
// each query names its transaction or uses the connection's default one.

#include <QtCore/QObject>

#include <memory>

class TIBCConnection;

class TIBCTransaction : public QObject
{
    Q_OBJECT
public:
    enum TIBCIsolationLevel { ilReadCommitted, ilSnapshot, ilSnapshotTableStability };

    explicit TIBCTransaction(TIBCConnection &connection, QObject *parent = nullptr);
    ~TIBCTransaction() override; // rolls back when still active

    TIBCConnection *DefaultConnection() const; // null once the connection is gone
    TIBCIsolationLevel IsolationLevel() const;
    void SetIsolationLevel(TIBCIsolationLevel level);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    void StartTransaction();
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();
    bool Active() const;

    struct Private;
    Private *d_func() const { return d.get(); }

private:
    std::unique_ptr<Private> d;
};

// Starts a transaction unless it is already active, commits it on Commit()
// and rolls it back when left without commit. Over a transaction that was
// already active it does neither: its owner decides.
class TIBCTransactionGuard
{
public:
    explicit TIBCTransactionGuard(TIBCTransaction &transaction);
    explicit TIBCTransactionGuard(TIBCConnection &connection); // default transaction
    ~TIBCTransactionGuard();
    TIBCTransactionGuard(const TIBCTransactionGuard &) = delete;
    TIBCTransactionGuard &operator=(const TIBCTransactionGuard &) = delete;

    void Commit();
    // Whether the guard began the transaction (and so commits it or rolls
    // it back).
    bool Owner() const { return m_owner; }

private:
    TIBCTransaction &m_transaction;
    bool m_owner = false;
};
