#pragma once
// The server framework object: the remoting and data-access components the
// server program hands over at start (InitFramework), and a private
// Firebird connection for short reads of profile databases (the main
// database). One process-wide instance, reached through ServerFramework().

#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>

class TDAConnectionManager;
class TIBCConnection;
class TIBCQuery;
class TROBinMessage;
class TROInMemoryEventRepository;
class TROInMemorySessionManager;
class TROSuperTcpServer;

class TqzServerFramework
{
public:
    TqzServerFramework(); // makes the main-database connection and its query
    ~TqzServerFramework();
    TqzServerFramework(const TqzServerFramework &) = delete;
    TqzServerFramework &operator=(const TqzServerFramework &) = delete;

    // Stores the five components (none owned), hooks LogFailedCall into the
    // TCP server, then starts the parts registered with RegisterModule, in
    // the order of registration. Called once, by the server's data module
    // when it is created.
    void InitFramework(TROSuperTcpServer *server, TROBinMessage *message, TROInMemorySessionManager *sessionManager,
                       TROInMemoryEventRepository *eventRepository, TDAConnectionManager *connectionManager);
    bool Initialized() const { return m_initialized; }

    TROSuperTcpServer *Server() const { return m_server; }
    TROBinMessage *Message() const { return m_message; }
    TDAConnectionManager *ConnectionManager() const { return m_connectionManager; }
    TROInMemoryEventRepository *EventRepository() const { return m_eventRepository; }
    TROInMemorySessionManager *SessionManager() const { return m_sessionManager; }

    // Opens the main-database connection on a database file (closing it
    // first): dialect 3, the database administrator's login, character set
    // GB_2312. Raises the database error when the file cannot be opened.
    void ConnectMainDB(const QString &databaseFile);
    // The same on a database that a login of its own opens ("host:path" on
    // a Firebird server, which checks the password).
    void ConnectMainDB(const QString &database, const QString &user, const QString &password);
    void DisConnectMainDB();
    TIBCConnection &MainDB() const { return *m_mainDB; }
    TIBCQuery &MainQuery() const { return *m_mainQuery; }

    // Parts of the server framework that start with it (the auxiliary HTTP
    // server, the profile upgrade's data modules): each registers a creator
    // once, when the library loads; InitFramework makes them and the
    // framework keeps them until Shutdown.
    using ModuleCreator = std::function<std::unique_ptr<QObject>()>;
    static void RegisterModule(const QString &name, ModuleCreator creator);
    // A started part by its name; nullptr when none.
    QObject *Module(const QString &name) const;

    // The server's stop, after the remoting server has stopped: frees the
    // started parts, last first (the HTTP server stops listening and its
    // thread ends), and closes the main-database connection. The framework
    // cannot be initialised again.
    void Shutdown();

private:
    TROSuperTcpServer *m_server = nullptr;
    TROBinMessage *m_message = nullptr;
    TDAConnectionManager *m_connectionManager = nullptr;
    TROInMemoryEventRepository *m_eventRepository = nullptr;
    TROInMemorySessionManager *m_sessionManager = nullptr;
    std::unique_ptr<TIBCConnection> m_mainDB;
    std::unique_ptr<TIBCQuery> m_mainQuery;
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> m_modules;
    bool m_initialized = false;
};

// The framework object, made at the first call.
TqzServerFramework &ServerFramework();

// The framework's log: the server keeps no log of its own, so the text is
// discarded.
void LogIt(const QString &text);

// The log of a remote call that failed: its service and operation, the text
// the client hears and, for the system's own failures, where they were
// raised (warnings of the logging category "qz.server.calls").
void LogFailedCall(const TROBinMessage &request, const std::exception &failure, const QString &peer);
