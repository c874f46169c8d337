#pragma once
// The Firebird binding of the connection layer: wraps a TIBCConnection that
// its owner configures (server, database, user, password); a database name
// that is a file path opens the embedded engine. The connection always
// speaks UTF8.

#include "dbcDBEngine.h"

#include "IBCConnection.h"

#include <QtCore/QPointer>

#include <memory>


class TDBCConnectionIBDAC : public TDBCCustomConnection
{
    Q_OBJECT
public:
    explicit TDBCConnectionIBDAC(QObject *Owner = nullptr);
    ~TDBCConnectionIBDAC() override;

    const char *ClassName() const override { return "TDBCConnectionIBDAC"; }

    // Not owned; cleared when that connection is destroyed.
    TIBCConnection *Database() const { return m_database; }
    void SetDatabase(TIBCConnection *Value) { m_database = Value; }

    bool GetConnected() override;
    // Connecting reports a failure through DoErrorMessage and stays
    // disconnected (callers test GetConnected); disconnecting commits an
    // open transaction first. Nothing happens, and no event fires, when
    // the state is already the one asked for.
    void SetConnected(bool Value) override;
    TDBCQuery *CreateQuery(QObject *Owner) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;
    // Reports that the binding does not create databases; false.
    bool CreateDatabase() override;
    // Disconnects and connects again, without events; the character set
    // stays UTF8 whatever is asked for. Failures raise.
    void ReConnect(const QString &CharSet) override;
    // The second attachment has the settings of the TIBCConnection; one
    // that cannot attach leaves the connection to report its own errors.
    void HoldDatabaseOpen(bool Hold) override;

private:
    // Reports and answers false when no TIBCConnection is set.
    bool HasDatabase();

    QPointer<TIBCConnection> m_database;
    std::unique_ptr<TIBCConnection> m_holder;
};
