#pragma once
// A connection to one Firebird database. A database name that is a file path
// is opened in-process by the embedded engine; "host:path" and
// "host/port:path" (or a Server set apart) go to a Firebird server. The
// connection always speaks dialect 3 and character set UTF8.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

class TIBCTransaction;

class TIBCConnection : public QObject
{
    Q_OBJECT
public:
    explicit TIBCConnection(QObject *parent = nullptr);
    ~TIBCConnection() override;

    // Settings, read when connecting.
    QString Server() const;
    void SetServer(const QString &server);
    QString Port() const;
    void SetPort(const QString &port);
    QString Database() const;
    void SetDatabase(const QString &database);
    QString Username() const;
    void SetUsername(const QString &user);
    QString Password() const;
    void SetPassword(const QString &password);
    QString Role() const;
    void SetRole(const QString &role);
    // Accepted as given ("GB_2312", "GBK", "UTF8" ...); the connection itself
    // always uses UTF8 so that every character reaches QString unchanged.
    QString CharSet() const;
    void SetCharSet(const QString &charSet);
    int SQLDialect() const;
    void SetSQLDialect(int dialect); // only 3
    // Whether the database writes every page through to the disk before a
    // commit returns. Unset (the default) leaves the database's own setting
    // (on for a new database); set, it is given when creating or connecting
    // and stays the database's setting afterwards.
    std::optional<bool> ForcedWrites() const;
    void SetForcedWrites(std::optional<bool> forced);

    // "Key=Value;..." (Server, Port, Database, User ID, Password, Role,
    // Charset, Dialect, with an optional "IBDAC?" in front) or a plain
    // database name. Unknown keys are ignored.
    void SetConnectString(const QString &text);
    QString ConnectString() const;
    // True when the database is opened by the embedded engine.
    bool IsEmbedded() const;
    // The Firebird server that a database of these settings is on ("host"
    // or "host/port"), and the name the engine attaches ("host:path",
    // "host/port:path"); an empty server and the path for a database that
    // the embedded engine opens in-process.
    static QString DatabaseServer(const QString &server, const QString &database);
    static QString DatabaseAttachName(const QString &server, const QString &database);

    void Connect();
    void Disconnect(); // rolls back open transactions
    // Whether the connection holds an attachment; one whose database or
    // server went away still does (Ping).
    bool Connected() const;
    // Asks the engine whether the attachment still works (a round trip to
    // a Firebird server); false when it does not or the connection is not
    // connected.
    bool Ping();
    // How many errors of the process so far said that a connection was
    // gone (EIBCError::ConnectionLost): a pool that sees it change checks
    // its connections before it hands them out.
    static quint64 ConnectionsLost();

    // The default transaction, used by queries that name none.
    TIBCTransaction &DefaultTransaction();
    void StartTransaction();
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();
    bool InTransaction() const;
    // A read-only read-committed transaction for statements that only read,
    // started when first asked for and open until the connection closes:
    // each statement in it sees what is committed when it runs. The engine
    // starts such a transaction without writing to the database (a
    // read-write one writes the database's header, and with forced writes
    // waits for the disk), and it holds back no garbage collection.
    TIBCTransaction &ReadTransaction();

    // Runs one statement without parameters in the default transaction,
    // committed at once unless an explicit transaction is open (DDL).
    void ExecSQL(const QString &sql);

    // Creates the database named by the settings (user, password, dialect 3,
    // page size, default character set) and stays connected to it.
    void CreateDatabase(int pageSize = 0, const QString &defaultCharSet = QString());
    // Drops the connected database; the connection is closed afterwards.
    void DropDatabase();

    // Version of the engine behind the connection ("3.0.11") and the full
    // version lines of client and server.
    QString ServerVersion();
    QString ServerVersionFull();
    // Version of the embedded engine, or of a server's when a host is given
    // ("LI-V3.0.11.33637 Firebird 3.0"). Loads the engine; needs no database.
    static QString EngineVersion(const QString &host = QString(), const QString &user = QString(),
                                 const QString &password = QString());

    // The engine's folders as its configuration names them, each ending with
    // "/": the root folder, and the folder of function libraries ("UDF").
    static QString EngineRootDirectory();
    static QString EngineUdfDirectory();

    // Next value of a generator: GEN_ID(name, step). The name must be a plain
    // identifier; it is never spliced into SQL otherwise.
    qint64 GenID(const QString &generator, qint64 step = 1);

    struct Private;
    Private *d_func() const { return d.get(); }

private:
    std::unique_ptr<Private> d;
};
