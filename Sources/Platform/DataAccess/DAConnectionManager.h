#pragma once
// Named connection definitions and a pool of open connections per
// definition. The definitions are kept in an XML file (the profile list's
// "Config/Profiles.xml"):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <ConnectionManager>
//     <Definitions>
//       <Definition>
//         <Name>演示账套</Name>
//         <ConnectionString>IBDAC?Database=…;UserID=SYSDBA;Password=…;Dialect=3;Charset=GB_2312</ConnectionString>
//         <Default>False</Default>
//         <Description></Description>
//         <ConnectionType>Firebird</ConnectionType>
//       </Definition>
//     </Definitions>
//   </ConnectionManager>
//
// A pooled connection goes back to its pool when the last copy of its
// shared pointer goes; a transaction it left open is rolled back first. The
// pool keeps at most MaxPoolSize idle connections per definition and closes
// one that stayed unused for PoolTimeoutSeconds. A pool grows one
// connection at a time: while a connection of the pool is being opened,
// another call that finds none idle waits up to a second for
// one to be given back before it opens its own. Safe to use from several
// threads; each connection serves one thread at a time.
//
// A connection whose database or server went away (a Firebird server that
// stopped or restarted, a database shut down, a database the engine stopped
// work on after a consistency check) still looks connected: when a
// connection was lost anywhere in the process, the next acquire asks every
// idle connection of every pool (TIBCConnection::Ping) and closes those
// that do not answer (and logs how many); the pool also asks a connection
// to a server that stayed unused for two seconds before it hands it out,
// and one that was in use while a connection was lost before it takes it
// back. One that does not answer is never handed out again, so the first
// call after a server is back opens a new one, and a database the engine
// stopped work on is opened anew once its last attachment is closed.
//
// Every definition has a second pool: connections as the client user, a
// database user with restricted grants on which statements that clients
// wrote run (AcquireClientConnection). They open the definition's database
// with the client user's name and password instead of the definition's.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class TIBCConnection;

struct TDAConnectionDefinition
{
    TDAConnectionDefinition() = default;
    TDAConnectionDefinition(const QString &name, const QString &connectionString, bool isDefault = false,
                            const QString &description = QString(), const QString &connectionType = QString())
        : Name(name), ConnectionString(connectionString), Default(isDefault), Description(description),
          ConnectionType(connectionType) {}

    QString Name;
    QString ConnectionString;
    bool Default = false;
    QString Description;
    QString ConnectionType;
};

class TDAConnectionManager
{
public:
    // Milliseconds of a steady clock; tests give their own.
    using Clock = std::function<qint64()>;

    TDAConnectionManager();
    ~TDAConnectionManager(); // closes the idle connections
    TDAConnectionManager(const TDAConnectionManager &) = delete;
    TDAConnectionManager &operator=(const TDAConnectionManager &) = delete;

    // Definitions, in order. Names are found without regard to case; when
    // two share a name, the first counts.
    QList<TDAConnectionDefinition> Connections() const;
    int ConnectionCount() const;
    void AddConnection(const TDAConnectionDefinition &definition);
    bool RemoveConnection(const QString &name);
    void ClearConnections();
    std::optional<TDAConnectionDefinition> FindConnection(const QString &name) const;
    QString DefaultConnectionName() const; // empty when none is marked

    // The XML form. Loading replaces the definitions; pooled connections of
    // a definition that changed or went are closed.
    void LoadFromXml(const QString &xml);
    QString SaveToXml() const;
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    // The database user of client connections (default "QZCLIENT", no
    // password; the password counts only on a Firebird server). Setting
    // another closes the idle client connections. An empty name, or the
    // name of the engine's administrator, is refused: it would not restrict
    // anything.
    static inline const QString DefaultClientUserName = QStringLiteral("QZCLIENT");
    QString ClientUserName() const;
    QString ClientPassword() const;
    void SetClientUser(const QString &name, const QString &password);

    bool PoolingEnabled() const;
    void SetPoolingEnabled(bool on);
    int MaxPoolSize() const; // 50
    void SetMaxPoolSize(int size);
    int PoolTimeoutSeconds() const; // 120
    void SetPoolTimeoutSeconds(int seconds);
    // How long a call waits for a pooled connection that another call gives
    // back while a third opens one, before it opens its own (1000).
    int GrowWaitMilliseconds() const;
    void SetGrowWaitMilliseconds(int milliseconds);
    void SetClock(Clock clock);

    // A connected connection of the named definition (empty name: the
    // default one), from the pool when one is idle there. Raises
    // EDAException for an unknown name or driver, EIBCError when the
    // database cannot be opened.
    std::shared_ptr<TIBCConnection> AcquireConnection(const QString &name = QString());
    // A new connected connection, never pooled.
    std::unique_ptr<TIBCConnection> NewConnection(const QString &name = QString());
    // As AcquireConnection, as the client user, from the definition's
    // second pool. Raises as AcquireConnection does, and EDAException when
    // the definition's own user is the client user.
    std::shared_ptr<TIBCConnection> AcquireClientConnection(const QString &name = QString());
    // Whether a connection is one of AcquireClientConnection.
    static bool IsClientConnection(const TIBCConnection &connection);

    // Closes the idle connections of a definition, of both pools;
    // connections in use then are closed when they come back.
    void ClearPool(const QString &name);
    void ClearAllPools();
    // Closes the idle connections whose time is up (also done at every
    // acquire and release).
    void ExpireIdleConnections();
    int PooledConnectionCount(const QString &name) const;
    int PooledClientConnectionCount(const QString &name) const;

private:
    std::unique_ptr<TIBCConnection> open(const TDAConnectionDefinition &definition, bool client) const;
    std::shared_ptr<TIBCConnection> acquire(const QString &name, bool client);

    struct Private;
    std::shared_ptr<Private> d;
};
