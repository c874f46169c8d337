#pragma once
// The direct ADO binding of the connection layer: wraps a TADOConnection
// that its owner configures (its connection string). Statements run in the
// ADO connection's own automatic commit: the binding's transaction calls do
// nothing. Dialect dbMSSQL until the owner sets another.

#include "dbcDBEngine.h"

#include "ADOConnection.h"

#include <QtCore/QPointer>

class TDBCConnectionADO : public TDBCCustomConnection
{
    Q_OBJECT
public:
    explicit TDBCConnectionADO(QObject *Owner = nullptr);
    ~TDBCConnectionADO() override;

    const char *ClassName() const override { return "TDBCConnectionADO"; }

    // Not owned; cleared when that connection is destroyed.
    TADOConnection *Connection() const { return m_connection; }
    void SetConnection(TADOConnection *Value) { m_connection = Value; }

    bool GetConnected() override;
    // Connecting reports a failure through DoErrorMessage and stays
    // disconnected; disconnecting commits an open transaction first.
    // Nothing happens when the state is already the one asked for.
    void SetConnected(bool Value) override;
    TDBCQuery *CreateQuery(QObject *Owner) override;
    void StartTransaction() override {}
    void Commit() override {}
    void Rollback() override {}
    bool InTransaction() override { return false; }
    // With a TADOConnection: closes it and answers true; without one
    // reports it and answers false.
    bool CreateDatabase() override;
    // Closes and opens the connection again; the character set is not used.
    void ReConnect(const QString &CharSet) override;

private:
    QPointer<TADOConnection> m_connection;
};

// The ADO connection behind Connection: a TDBCConnectionADO's own, or the
// one a registry-style connection's ADO database opened; none otherwise
// (no connection, another binding, or not yet connected).
TADOConnection *ADOConnectionOf(TDBCCustomConnection *Connection);
