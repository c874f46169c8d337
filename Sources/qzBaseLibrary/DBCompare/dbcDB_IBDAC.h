#pragma once
// The Firebird query of the connection layer, over the platform's TIBCQuery,
// and the database object of a registry-style Firebird connection, which
// opens its own TIBCConnection from the owning connection's options.

#include "dbcDBEngine.h"

#include "IBCConnection.h"

#include <QtCore/QPointer>

#include <memory>
#include <vector>

class TIBCQuery;

class TDBCIBDACQuery : public TDBCQuery
{
    Q_OBJECT
public:
    // Runs on IBConnection (may be set later with SetIBConnection or
    // SetDatabase).
    explicit TDBCIBDACQuery(QObject *Owner = nullptr, TIBCConnection *IBConnection = nullptr);
    ~TDBCIBDACQuery() override;

    void SetIBConnection(TIBCConnection *IBConnection);
    // The query inside, made for the current connection; none without one.
    TIBCQuery *IBCQuery();

    QStringList *GetSQL() override { return &m_sql; }
    // Copies Lines into the statement text.
    void SetSQL(const QStringList &Lines) { m_sql = Lines; }
    bool GetEof() override;
    void SetParamCheck(bool Value) override;
    bool GetParamCheck() const override { return m_paramCheck; }
    // The statement's parameters as the text names them; their values go
    // to the engine with the next Open or ExecSQL.
    TDBCParams *GetParams() override;
    int FieldCount() override;
    TDBCField *Field(int Index) override;
    // Must be a TDBCIBDACDatabase (else EqzError) or none.
    void SetDatabase(TDBCDatabase *Value) override;
    void First() override;
    void Last() override;
    void Next() override;
    TDBCField *FieldByName(const QString &Name) override;
    void Open() override;
    void Close() override;
    void ExecSQL() override;
    TDBCParam *ParamByName(const QString &Name) override;

private:
    TIBCQuery &Inner();
    void SyncText();
    void PassParams();

    QPointer<TIBCConnection> m_connection;
    std::unique_ptr<TIBCQuery> m_query;
    QStringList m_sql;
    bool m_paramCheck = true;
    TDBCParams m_params;
    QStringList m_paramsText;
    bool m_paramsBuilt = false;
    std::vector<std::unique_ptr<TDBCField>> m_fields;
};

class TDBCIBDACDatabase : public TDBCDatabase
{
    Q_OBJECT
public:
    explicit TDBCIBDACDatabase(TDBCConnection *Owner);
    ~TDBCIBDACDatabase() override;

    TIBCConnection *IBConnection() const { return m_connection.get(); }

    bool GetConnected() override;
    // Server, user, password, role, dialect and database from the owning
    // connection's options, then connects.
    void SetConnected(bool Value) override;
    void ReConnect(const QString &CharSet) override;

private:
    std::unique_ptr<TIBCConnection> m_connection;
};
