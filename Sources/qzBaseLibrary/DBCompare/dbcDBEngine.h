#pragma once
// The seam between the schema comparison library and the data-access
// components underneath. Extractors, executors and the table-data comparer
// reach a database only through a connection of this layer and the queries
// it creates:
//
//     std::unique_ptr<TDBCQuery> q(connection->CreateQuery(nullptr));
//     q->GetSQL()->append("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS");
//     for (q->Open(); !q->GetEof(); q->Next())
//         names << q->FieldByName("RDB$RELATION_NAME")->AsString().trimmed();
//     q->Close();
//
// A binding either derives from TDBCCustomConnection directly (the Firebird
// one, dbcConnection_IBDAC.h) or is registered by name as a
// TDBCAbstractConnection, which a TDBCConnection then takes by its
// connection kind. Also here: the parameter scanners of SQL text.

#include "dbcDBOptions.h"
#include "dbcDialectOptions.h"
#include "dbcTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDBCCustomConnection;
class TDBCConnection;
class TDBCDatabase;

using TNotifyEvent = std::function<void(QObject *Sender)>;

// The data-access field-type codes a binding reports for its columns (the
// codes of the original component library, kept as stored numbers).
enum TDBCFieldType : int {
    dftUnknown = 0, dftString = 1, dftSmallint = 2, dftInteger = 3, dftWord = 4, dftBoolean = 5,
    dftFloat = 6, dftCurrency = 7, dftBCD = 8, dftDate = 9, dftTime = 10, dftDateTime = 11,
    dftBytes = 12, dftVarBytes = 13, dftAutoInc = 14, dftBlob = 15, dftMemo = 16, dftGraphic = 17,
    dftFmtMemo = 18, dftFixedChar = 23, dftWideString = 24, dftLargeint = 25, dftOraClob = 31,
    dftGuid = 35, dftTimeStamp = 36, dftFMTBcd = 37
};

// One column of a query's current row.
class TDBCField
{
public:
    virtual ~TDBCField();
    // The column's TDBCFieldType; dftUnknown where the binding does not say.
    virtual int DataType() const { return dftUnknown; }
    virtual QString FieldName() const = 0;
    virtual bool IsNull() const = 0;
    virtual QString AsString() const = 0;
    virtual int AsInteger() const = 0;
    virtual qint64 AsLargeInt() const = 0;
    virtual double AsFloat() const = 0;
    // A null QVariant for NULL.
    virtual QVariant AsVariant() const = 0;
    // A blob's bytes (a text blob as UTF-8).
    virtual QByteArray AsBlob() const = 0;
};

// One parameter of a statement: a name (possibly empty) and a value, null
// until set.
class TDBCParam
{
public:
    explicit TDBCParam(const QString &Name) : Name(Name) {}
    QString Name;
    QVariant Value;
    // The value is a blob's bytes.
    bool IsBlob = false;
    bool IsNull() const { return Value.isNull(); }
    void Clear()
    {
        Value = QVariant();
        IsBlob = false;
    }
    void SetValue(const QVariant &v)
    {
        Value = v;
        IsBlob = false;
    }
    void SetAsBlob(const QByteArray &Bytes)
    {
        Value = Bytes;
        IsBlob = true;
    }
};

// The parameters of a statement, in the order they are written.
class TDBCParams
{
public:
    int Count() const { return int(m_params.size()); }
    TDBCParam *Items(int Index) const { return m_params.at(size_t(Index)).get(); }
    TDBCParam *Add(const QString &Name);
    // The first parameter of that name (compared without regard to case);
    // none when absent.
    TDBCParam *FindParam(const QString &Name) const;
    void Clear() { m_params.clear(); }

private:
    std::vector<std::unique_ptr<TDBCParam>> m_params;
};

// The query API every binding implements. The base answers as an empty
// query that is never open.
class TDBCQuery : public QObject
{
    Q_OBJECT
public:
    explicit TDBCQuery(QObject *Owner = nullptr) : QObject(Owner) {}
    ~TDBCQuery() override;

    // The connection that created the query, and its database object in the
    // registry style.
    TDBCCustomConnection *Connection = nullptr;
    TDBCDatabase *Database() const { return m_database; }

    // The statement text, line by line, edited in place; none in the base.
    virtual QStringList *GetSQL() { return nullptr; }
    virtual bool GetEof() { return true; }
    virtual void SetParamCheck(bool Value) {}
    virtual bool GetParamCheck() const { return true; }
    virtual TDBCParams *GetParams() { return nullptr; }
    virtual bool GetQueryActive() const { return false; }
    virtual int FieldCount() { return 0; }
    virtual TDBCField *Field(int Index) { return nullptr; }
    virtual void SetDatabase(TDBCDatabase *Value) { m_database = Value; }
    virtual void First() {}
    virtual void Last() {}
    virtual void Next() {}
    // None when there is no column of that name.
    virtual TDBCField *FieldByName(const QString &Name) { return nullptr; }
    virtual void Open() {}
    virtual void Close() {}
    virtual void ExecSQL() {}
    virtual TDBCParam *ParamByName(const QString &Name) { return nullptr; }
    virtual void Prepare() {}

protected:
    TDBCDatabase *m_database = nullptr;
};

class TDBCCustomConnection : public QObject, public TDialectOptions<TIBEngineOptions>
{
    Q_OBJECT
public:
    explicit TDBCCustomConnection(QObject *Owner = nullptr);
    ~TDBCCustomConnection() override;

    virtual const char *ClassName() const { return "TDBCCustomConnection"; }

    TNotifyEvent OnBeforeConnect;
    TNotifyEvent OnAfterConnect;
    TNotifyEvent OnBeforeDisconnect;
    TNotifyEvent OnAfterDisconnect;
    TErrorMessageEvent OnErrorMessage;
    TLogNextLineEvent OnLogNextLine;

    TDatabaseType DatabaseType() const { return m_databaseType; }
    TconnectionType ConnectionType() const { return m_connectionType; }

    virtual void SetDatabaseType(TDatabaseType Value) { m_databaseType = Value; }
    virtual void SetConnectionType(TconnectionType Value) { m_connectionType = Value; }
    virtual TDatabaseSetType GetSupportedDatabases() const { return {}; }
    virtual TConnectionSetType GetSupportedConnections() const { return {}; }
    virtual bool GetConnected() { return false; }
    virtual void SetConnected(bool Value) {}
    virtual void DoBeforeConnect();
    // The dialect's session statements, then OnAfterConnect.
    virtual void DoAfterConnect();
    virtual void DoBeforeDisconnect();
    virtual void DoAfterDisconnect();
    // A new query on this connection, owned by Owner (the caller frees it
    // when Owner is none); none in the base.
    virtual TDBCQuery *CreateQuery(QObject *Owner) { return nullptr; }
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() { return false; }
    // Reports that this binding cannot create databases; false.
    virtual bool CreateDatabase();
    // Opens the connection again, with CharSet where the binding can.
    virtual void ReConnect(const QString &CharSet) {}
    // While held, a second attachment keeps the database open, so that the
    // connection's own disconnecting and connecting again costs an
    // attachment rather than the engine closing and reopening the database.
    // Nothing in the base.
    virtual void HoldDatabaseOpen(bool Hold) {}
    // The handler, else the library's ShowMessage.
    virtual void DoErrorMessage(const QString &Text);
    // A description of server and database; queries the server for most
    // dialects. A query's exception passes to the caller.
    virtual void TestConnectInfo(QString &Info);

    void DoLogNextLine(const QString &Text);
    // The database path as the client library wants it: "host:path",
    // "host/port:path", "host@path" (SPX) or "\\host\path" (named pipes)
    // for Firebird with a host; the plain name otherwise.
    QString GetDBConnectionString() const;

    // Copies connection kind, dialect and all nine option objects.
    void Assign(const TDBCCustomConnection *Source);
    void AssignTo(TDBCCustomConnection *Dest) const;

protected:
    // A binding's connecting and disconnecting between the events: Open
    // runs after OnBeforeConnect, what it raises becomes an error message,
    // and OnAfterConnect follows only when the connection is then open;
    // Close runs between the disconnect events. Nothing when the
    // connection already is as asked.
    void SwitchConnected(bool Value, const std::function<void()> &Open, const std::function<void()> &Close);

private:
    TDatabaseType m_databaseType = dbAbstract;
    TconnectionType m_connectionType = cnAbstract;
};

// The database object of a registry-style connection: made by the binding
// for one connection, which owns it.
class TDBCDatabase : public QObject
{
    Q_OBJECT
public:
    explicit TDBCDatabase(TDBCConnection *Owner) : QObject(nullptr), Owner(Owner) {}
    TDBCConnection *Owner;
    virtual bool GetConnected() { return false; }
    virtual void SetConnected(bool Value) {}
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() { return false; }
    virtual void ReConnect(const QString &CharSet) {}
};

// A binding kept in the registry under a name.
class TDBCAbstractConnection : public QObject
{
    Q_OBJECT
public:
    explicit TDBCAbstractConnection(QObject *Owner = nullptr) : QObject(Owner) {}
    virtual const char *ClassName() const { return "TDBCAbstractConnection"; }

    TDatabaseType DatabaseType = dbAbstract;
    TconnectionType ConnectionType = cnAbstract;
    // The connection that uses the binding now.
    QPointer<TDBCConnection> Connection;
    void SetDatabaseType(TDatabaseType Value) { DatabaseType = Value; }
    void SetConnectionType(TconnectionType Value) { ConnectionType = Value; }

    virtual bool GetConnected() { return false; }
    virtual void SetConnected(bool Value) {}
    // The database object of a connection.
    virtual TDBCDatabase *CreateDatabase(TDBCConnection *Owner) { return nullptr; }
    // Creates a physical database; the base reports that it cannot.
    virtual bool Create_Database();
    // To the using connection's error handler, else ShowMessage.
    virtual void DoErrorMessage(const QString &Text);
    virtual TDBCQuery *CreateQuery(QObject *Owner) { return nullptr; }
    virtual void ReConnect() {}
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() { return false; }
};

// The registry-style connection: takes the registered binding of its
// connection kind.
class TDBCConnection : public TDBCCustomConnection
{
    Q_OBJECT
public:
    explicit TDBCConnection(QObject *Owner = nullptr);
    ~TDBCConnection() override;

    const char *ClassName() const override { return "TDBCConnection"; }

    TDBCAbstractConnection *Binding() const { return m_binding; }
    TDBCDatabase *Database() const { return m_database.get(); }

    // Raises EqzError when no binding of that kind is registered; then the
    // connection has neither binding nor database object.
    void SetConnectionType(TconnectionType Value) override;
    void SetDatabaseType(TDatabaseType Value) override;
    TDatabaseSetType GetSupportedDatabases() const override;
    TConnectionSetType GetSupportedConnections() const override;
    TDBCQuery *CreateQuery(QObject *Owner) override;
    // Without a database object each of these reports that the connection
    // kind is not set and does nothing (false).
    bool GetConnected() override;
    void SetConnected(bool Value) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;
    void ReConnect(const QString &CharSet) override;
    bool CreateDatabase() override;

private:
    bool HasDatabase();

    QPointer<TDBCAbstractConnection> m_binding;
    std::unique_ptr<TDBCDatabase> m_database;
};

// The registry of bindings. RegisterConnection answers false when the name
// is taken; the registry does not own a binding until it is unregistered
// with FreeObj (or the process ends).
bool RegisterConnection(const QString &Name, TDBCAbstractConnection *Binding);
void UnRegisterConnection(const QString &Name, bool FreeObj);
// Removes every binding of that kind; true when any was removed.
bool UnRegisterConnection(TconnectionType Kind, bool FreeObj);
// The first registered binding of that kind; none when there is none.
TDBCAbstractConnection *FindRegisteredConnection(TconnectionType Kind);

// Named parameters (":NAME", ':"quoted name"') become "?"; with DoCreate
// Params is cleared and gets one parameter per placeholder, named as
// written. "::" becomes ":". Colons inside quotes, between two letters,
// before a blank or at the start stay.
QString ParamsParseSQL(TDBCParams *Params, const QString &SQL, bool DoCreate);
// The simpler scanner: "?" adds a parameter with an empty name; ":NAME"
// adds one named with its colon; both become "?".
QString Params_ParseSQL(TDBCParams *Params, const QString &SQL, bool DoCreate);
// The text, trimmed and in upper case, begins with "SELECT".
bool IsSelectSQL(const QString &SQL);
