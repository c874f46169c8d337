#pragma once
// The ADO query of the connection layer (both binding styles), the database
// object of a registry-style ADO connection, which opens its own
// TADOConnection from the owning connection's options, and the connection
// string each database system's OLE DB provider is given.

#include "dbcDBEngine.h"

#include "ADOConnection.h"
#include "ADOQuery.h"

#include <QtCore/QPointer>

#include <memory>
#include <vector>

// An ADO query with its own statement lines and its own parameter list.
// The lines reach the ADO query's text when it runs (or its parameters are
// asked for); with parameter checking on, the own list is then made again
// from the text by ParamsParseSQL. The ADO query keeps the named
// parameters.
class TADO_Query : public TADOQuery
{
    Q_OBJECT
public:
    explicit TADO_Query(QObject *Owner = nullptr);

    QStringList Lines;
    TDBCParams &Params() { return m_params; }
    // Copies changed lines into the ADO query's text and makes the own
    // parameters again; Force does it whether or not they changed.
    void SyncLines(bool Force = false);

private:
    TDBCParams m_params;
    QStringList m_synced;
    bool m_everSynced = false;
};

class TDBCADOQuery : public TDBCQuery
{
    Q_OBJECT
public:
    explicit TDBCADOQuery(QObject *Owner = nullptr, TADOConnection *Connection = nullptr);
    ~TDBCADOQuery() override;

    TADO_Query *Query() const { return m_query.get(); }

    QStringList *GetSQL() override { return &m_query->Lines; }
    bool GetEof() override { return m_query->Eof(); }
    void SetParamCheck(bool Value) override;
    bool GetParamCheck() const override { return m_query->ParamCheck(); }
    TDBCParams *GetParams() override;
    bool GetQueryActive() const override { return m_query && m_query->Active(); }
    int FieldCount() override { return m_query->FieldCount(); }
    TDBCField *Field(int Index) override;
    // Must be a TDBCADODatabase (else EqzError) or none.
    void SetDatabase(TDBCDatabase *Value) override;
    void First() override { m_query->First(); }
    void Last() override { m_query->Last(); }
    void Next() override { m_query->Next(); }
    TDBCField *FieldByName(const QString &Name) override;
    // Copy the own parameters' values into the ADO query's by position
    // (the counts must agree, else EqzError "fQuery.Parameters.Count <>
    // Params.Count"), then open or run.
    void Open() override;
    void Close() override { m_query->Close(); }
    void ExecSQL() override;
    TDBCParam *ParamByName(const QString &Name) override;
    void Prepare() override {}

private:
    void PassParams();

    std::unique_ptr<TADO_Query> m_query;
    std::vector<std::unique_ptr<TDBCField>> m_fields;
};

class TDBCADODatabase : public TDBCDatabase
{
    Q_OBJECT
public:
    explicit TDBCADODatabase(TDBCConnection *Owner);
    ~TDBCADODatabase() override;

    TADOConnection *ADOConnection() const { return m_connection.get(); }

    bool GetConnected() override { return m_connection->Connected(); }
    // The options' ConnectionString, else one built by ADOConnectionString
    // (logged with the password masked); a database type no OLE DB
    // provider serves is reported and the connection still tried.
    void SetConnected(bool Value) override;
    void StartTransaction() override { m_connection->BeginTrans(); }
    void Commit() override { m_connection->CommitTrans(); }
    void Rollback() override { m_connection->RollbackTrans(); }
    bool InTransaction() override { return m_connection->InTransaction(); }
    void ReConnect(const QString &CharSet) override;

private:
    std::unique_ptr<TADOConnection> m_connection;
};

// The OLE DB connection string of a database system: the provider's part,
// then the credentials ("*******" for the password when HidePassword). For
// Access and custom OLE DB sources the database name is the whole string;
// for a type no provider serves the string is empty.
QString ADOConnectionString(TDatabaseType DatabaseType, const QString &HostName, const QString &DatabaseName,
                            const QString &UserName, const QString &Password, bool UseWindowsAuthentication,
                            bool HidePassword, int Port);
